#!/bin/sh
# Writes the manual pages into OUTDIR/man1 and OUTDIR/man5: the package's
# programs (section 1), the report definition files, zt.prn and the
# workstation file (section 5).  The programs are the build's list
# (BUILD_DIR/programs.list); the report programs' pages are made from their
# descriptions by BUILD_DIR/tools/zt-manpages, ztutil's and helper's are
# written here.  The column lists of the data files come from ztutil
# columns, which takes them from the record layouts themselves.
# Usage: sh tools/man_pages.sh OUTDIR VERSION BUILD_DIR
set -e
out=${1:?usage: man_pages.sh OUTDIR VERSION BUILD_DIR}
version=${2:?usage: man_pages.sh OUTDIR VERSION BUILD_DIR}
build=${3:?usage: man_pages.sh OUTDIR VERSION BUILD_DIR}
ztutil=$build/bin/ztutil
programs=$(cat "$build/programs.list")
date="December 2026"
mkdir -p "$out/man1" "$out/man5"

# shellcheck disable=SC2086 # one argument per program
"$build/tools/zt-manpages" "$out/man1" "$version" "$date" $programs

header() { # name section summary
  printf '.TH %s %s "%s" "zt-reports %s" "Funeral home office reports"\n' \
    "$(echo "$1" | tr a-z A-Z)" "$2" "$date" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$1" "$3"
}

options_section() { # takes_trace
  echo '.SH OPTIONS'
  echo '.TP'
  echo '.B \-\-help'
  echo 'print a short description and exit (only as the one argument)'
  echo '.TP'
  echo '.B \-\-version'
  echo 'print the version and exit (only as the one argument)'
  if [ "$1" = trace ]; then
    echo '.TP'
    echo '.I TRACE'
    echo 'any other single argument: show a trace message for each case of the scan;'
    echo 'F3 at a trace message of a selected case ends the run'
  fi
}


{
  header ztutil 1 "data utility of the funeral home office reports"
  cat <<'END'
.SH SYNOPSIS
.B ztutil create
.I FILE
.RI [ KIND ]
.br
.B ztutil load
.I FILE SEQFILE
.br
.B ztutil save
.I FILE SEQFILE
.RI [ KEY ]
.br
.B ztutil export
.I FILE OUT.csv
.br
.B ztutil import
.RB [ \-\-replace ]
.I FILE IN.csv
.br
.B ztutil columns
.I FILE
.br
.B ztutil backup
.I DIR DEST
.br
.B ztutil restore
.RB [ \-\-replace ]
.I DEST DIR
.br
.B ztutil stat
.I FILE
.br
.B ztutil demo
.I DIR
.br
.B ztutil setup
.I DIR
.br
.B ztutil render
.I IN OUT
.SH DESCRIPTION
Creates, fills, saves and describes the keyed data files of the package (one
SQLite database per file) and writes whole installations.
.TP
.B create
creates an empty data file from the package's definition; KIND is zt1, zt2,
sur, ar, fd, clrgy, docs, cemt, hosp, todo, folders, info, pnrec, pn,
pn_fnce, tw, group, vendor or status (default: the base name of FILE).  An
existing file is never replaced.
.TP
.B load
inserts the records of a sequential file (per record: its length in
decimal, a comma, the bytes, CR LF; an optional 0x1A ends it), creating
FILE when it is missing.  A fault is reported with its record and byte
offset, and nothing is loaded.
.TP
.B save
writes every record as a sequential file, in the order the records are
stored (the order they went in, so that a load elsewhere keeps every key's
duplicates in their order), or in the order of KEY.
.TP
.B export
writes the records of zt1, zt2, ar, fd, info, a workstation file info.NNN
or zt.prn as CSV (RFC 4180, UTF\-8): a header row of the column names of
.BR zt-columns (5),
then a row per record in stored order.  Dates are YYYY\-MM\-DD, amounts
have two decimals, flags are Y or N, control strings are written with
escapes such as \e\ee@ and \e\ex0f.  A record holding bytes that no
column carries is named on standard error; its row would not import unchanged.
.TP
.B import
adds the rows of such a CSV file, all or none: a row that does not fit
(an unknown or missing column, a text wider than its field, a character
code page 437 lacks, a date that is no date, an amount with more than two
decimals or beyond its field, a duplicate of a unique key) is reported
with its line, column and reason, and nothing is loaded.
.B \-\-replace
replaces the file's records in the same transaction.
.TP
.B columns
lists a file's columns with their types and meanings.
.TP
.B backup
copies the firm's files in DIR into DEST while workstations use them: each
data file through SQLite's online backup as one consistent snapshot,
checked (integrity check and record count), and the workstation files,
zt.prn and the definition files.  A name already at DEST is refused; nothing
is replaced.  On the database server pg_dump is the tool.
.TP
.B restore
copies a backup back into DIR, every file first checked beside its place;
a DIR that holds a firm's data is refused unless
.B \-\-replace
is given.
.TP
.B stat
prints the record length, the keys with their segments and the record count.
.TP
.B demo
writes a demo firm (three locations, preneed contracts, at-need cases, A/R
transactions, directors, printers and the definition files) into DIR.
.TP
.B setup
writes an empty installation into DIR: every data file (empty but for one
location record to replace), the workstation file info.000, zt.prn with a
plain-text, an ESC/P and a PCL printer, the definition files to edit, CSV
templates of the locations, directors, printers and workstation to fill in
and import, and SETUP.TXT on how.  A
directory that already holds a data file, info.000 or zt.prn is refused.
.TP
.B render
writes a printer stream captured earlier (a report printed to a file) as a
PDF or as plain text, as OUT ends in
.I .pdf
or
.IR .txt .
END
  options_section
  cat <<'END'
.SH EXIT STATUS
0 on success; 1 on any error, reported on standard error with the record
manager's status in words.
.SH SEE ALSO
.BR pnsales (1),
.BR zt-columns (5),
.BR zt-definitions (5),
.BR zt.prn (5),
.BR zt-workstation (5)
END
} > "$out/man1/ztutil.1"

{
  header helper 1 "help program of the funeral home office reports"
  cat <<'END'
.SH SYNOPSIS
.B helper
.I FD OFFSET
.SH DESCRIPTION
The report programs start
.B helper
through PATH when the operator presses Esc or F1.  FD is the number of an
inherited file descriptor of the shared help block, OFFSET the block's
offset in it; the block names the program that asked.
.B helper
shows that program's help page (its keys, the dialogue's steps, where the
report goes and how to stop) on the whole screen and returns on any key;
the program then shows its screen as it was.
.PP
A missing or damaged block is refused with a message on standard error;
a block that names no program of the package gets the general page.
END
  options_section
  cat <<'END'
.SH EXIT STATUS
0 after the page was shown; 1 without a usable terminal; 2 when the help
block cannot be read.
.SH SEE ALSO
.BR pnsales (1),
.BR arcollect (1)
END
} > "$out/man1/helper.1"

{
  echo "'\\\" t"
  header zt-definitions 5 "report definition files of the summary reports"
  cat <<'END'
.SH DESCRIPTION
Each summary report reads two plain-text files from the current directory:
its column definition file and its histogram definition file.
.TS
l l l.
Report	Columns	Histograms
pnsales	SALES.DAT (11 lines)	SALES.HST
pnmerch	MERCH.DAT (6 lines)	MERCH.HST
pnservice, srvincome	SRVCE.DAT (12 lines)	SRVCE.HST
vestrasales	VESTRA.DAT (18 lines)	VESTRA.HST
cashadv	CSHDV.DAT (12 lines)	CSHDV.HST
.TE
.SS Column definition file
One definition line per report column, in column order; lines that begin
with
.B ;
are comments and are not counted.  A line lists general-ledger accounts
separated by
.BR + ;
an item is one account or a range
.IR low - high .
Empty items are skipped; an empty line gives a column that no account feeds.
An account on two lines feeds both columns.  Every line must end within 98
characters; lines after the required count are not read.
.PP
Example:
.nf
; service income, casket, vault, other merchandise, subtotal ...
3000-3299
4710+4715
4730
4720+4740-4799
3000-3299+4710-4799
.fi
.SS Histogram definition file
One bucket per line,
.IR bound , low - high [/ label ],
the bounds of a range in ascending order.  Each new account range starts a
histogram, labelled (up to 20 characters) by its first line.
.PP
Example:
.nf
0,3000-3999/Services
1000,3000-3999
2500,3000-3999
500,4700-4799/Merchandise
.fi
.SH DIAGNOSTICS
A missing or malformed file stops the report at start-up with a message such
as "Invalid SALES.DAT format: not enough lines." and exit status 1.
.SH SEE ALSO
.BR pnsales (1),
.BR ztutil (1)
END
} > "$out/man5/zt-definitions.5"

{
  header zt.prn 5 "printer definition file"
  cat <<'END'
.SH DESCRIPTION
.I zt.prn
in the current directory holds one 360-byte record per printer, numbered
from 0: the printer's name, a set-up string for each kind of output (D, F, R
for reports, E) and the end string sent after a report.  Strings are the
printer's own control codes, sent exactly as they stand.
.PP
The workstation file (see
.BR zt-workstation (5))
chooses printers by their record number.
.B ztutil setup
writes three: 0 a plain-text printer without control codes, 1 an ESC/P
dot-matrix printer (reports in condensed print), 2 a PCL laser printer
(reports landscape at a small pitch).
.SH COLUMNS
.B ztutil export zt.prn OUT.csv
writes one row per printer with these columns, and
.B ztutil import zt.prn IN.csv
adds printers from such rows (offsets count from 0 in the record):
END
  "$ztutil" columns zt.prn --man
  cat <<'END'
.SH SEE ALSO
.BR zt-columns (5),
.BR zt-workstation (5),
.BR ztutil (1)
END
} > "$out/man5/zt.prn.5"

{
  header zt-workstation 5 "workstation file info.NNN"
  cat <<'END'
.SH DESCRIPTION
The workstation file
.I info.NNN
(NNN the workstation number ZTUSER, 000 when unset) in the ZTINFO directory
is 680 bytes long.  It holds the workstation's list of up to five printers:
for each, its record number in
.IR zt.prn ,
its port (LPT1:, LPT2:, LPT3:), the kinds of output it is the default for (R
for reports) and its margins; and the keyboard flag.  At start-up the report
programs read it into the company area, behind the first location record.
.PP
The ports LPT1: to LPT3: are the values of ZTLPT1 to ZTLPT3 (a file, a
device or |command).
.SH COLUMNS
.B ztutil export info.000 OUT.csv
writes the file as one row with these columns;
.B ztutil import \-\-replace info.000 IN.csv
writes it from such a row (offsets count from 0; the bytes not named are
zero):
END
  "$ztutil" columns info.000 --man
  cat <<'END'
.SH FILES
.I info.NNN
in ZTINFO (default ZTREST).
.SH SEE ALSO
.BR zt-columns (5),
.BR zt.prn (5),
.BR pnsales (1),
.BR ztutil (1)
END
} > "$out/man5/zt-workstation.5"

{
  header zt-columns 5 "columns of the data files in CSV"
  cat <<'END'
.SH DESCRIPTION
.B ztutil export FILE OUT.csv
writes a data file as CSV (RFC 4180, UTF\-8): a header row of the column
names below, then one row per record;
.B ztutil import FILE IN.csv
takes such a file back (the columns in any order, every one of them once),
all rows or none.  The lists come from the record layouts of the programs
themselves;
.B ztutil columns FILE
prints them too.
.PP
Values: text as UTF\-8, converted to and from code page 437 (a character
that code page 437 lacks is refused); a date as YYYY\-MM\-DD, empty for
no date; an amount with at most two decimals and a point, no thousands
separators; a decimal (the percent rates) with as many places as it
needs; Y or N for a flag; a whole number as digits.  A text is never cut:
one longer than its field is refused.  In the tables of a case detail,
a line whose cells are all empty is an unused line.  Offsets count from 0
in the record; the bytes no column names are zero.
END
  for f in zt1 zt2 ar fd info; do "$ztutil" columns $f --man; done
  cat <<'END'
.PP
The workstation file and zt.prn have their columns in
.BR zt-workstation (5)
and
.BR zt.prn (5).
.SH EXAMPLE
A firm's locations, written in a spreadsheet and imported in place of the
placeholder that
.B ztutil setup
writes:
.PP
.nf
location,loc_name,loc_address1,loc_address2,state,tax1_rate,...
1,Riverside Funeral Home,1200 Riverside Drive,"Nashville, TN",TN,7,...
.fi
.PP
.nf
ztutil import \-\-replace /srv/zt/info locations.csv
.fi
.SH SEE ALSO
.BR ztutil (1),
.BR zt-workstation (5),
.BR zt.prn (5)
END
} > "$out/man5/zt-columns.5"
