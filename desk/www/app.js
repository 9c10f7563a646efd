// The desk's pages after the login: the report list, a report's form, a
// run (progress, then the PDF, the CSV and the chart), the history and,
// for an administrator, the users.  Everything comes from the desk's JSON
// API; text from the desk is always set as text, never as markup.
'use strict';

const state = {csrf: '', user: '', admin: false, reports: null, timer: null};

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === false || value === null || value === undefined) continue;
    if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children) if (child) node.append(child);
  return node;
}

async function api(path, body) {
  const init = {credentials: 'same-origin', headers: {}};
  if (body !== undefined) {
    init.method = 'POST';
    init.headers['Content-Type'] = 'application/json';
    init.headers['X-CSRF-Token'] = state.csrf;
    init.body = JSON.stringify(body);
  }
  const answer = await fetch(path, init);
  if (answer.status === 401) {
    window.location.assign('/login');
    throw new Error('Not logged in.');
  }
  const json = await answer.json().catch(() => ({}));
  if (!answer.ok) throw new Error(json.error || ('The desk answered ' + answer.status + '.'));
  return json;
}

function main() { return document.getElementById('main'); }

function show(...nodes) {
  if (state.timer) { clearTimeout(state.timer); state.timer = null; }
  main().replaceChildren(...nodes);
}

function failure(text) { return el('p', {class: 'error', role: 'alert', text}); }

function go(path) {
  history.pushState(null, '', path);
  route();
}

function link(path, text, attrs) {
  const a = el('a', Object.assign({href: path, text}, attrs || {}));
  a.addEventListener('click', (e) => {
    if (e.ctrlKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    go(path);
  });
  return a;
}

async function reports() {
  if (!state.reports) state.reports = (await api('/api/reports')).reports;
  return state.reports;
}

async function showReports() {
  const list = el('ul', {class: 'reports', id: 'report-list'});
  for (const r of await reports()) {
    list.append(el('li', {}, link('/report/' + r.name, r.title, {class: 'report', 'data-report': r.name}),
                   el('span', {class: 'name', text: r.name})));
  }
  show(el('h1', {text: 'Reports'}),
       (await reports()).length ? list : el('p', {text: 'You may not run any report; ask the office manager.'}));
}

function field(label, input, id) {
  return el('div', {class: 'field'}, el('label', {for: id, text: label}), input);
}

function periodFields() {
  const box = el('fieldset', {class: 'period', id: 'period'}, el('legend', {text: 'Period'}));
  const kind = el('select', {id: 'period-kind', name: 'period-kind'});
  for (const [value, text] of [['last-month', 'Last month'], ['last-quarter', 'Last quarter'],
                               ['last-year', 'Last year'], ['month', 'A month'], ['quarter', 'A quarter'],
                               ['year', 'A year'], ['range', 'From a date to a date']])
    kind.append(el('option', {value, text}));
  const now = new Date();
  const month = el('input', {id: 'month', type: 'month', value: now.toISOString().slice(0, 7)});
  const qyear = el('input', {id: 'quarter-year', type: 'number', min: 1900, max: 9999, value: now.getFullYear()});
  const q = el('select', {id: 'quarter'});
  for (let i = 1; i <= 4; i++) q.append(el('option', {value: i, text: 'Q' + i}));
  const year = el('input', {id: 'year', type: 'number', min: 1900, max: 9999, value: now.getFullYear()});
  const from = el('input', {id: 'from', type: 'date'});
  const to = el('input', {id: 'to', type: 'date'});
  const parts = {
    month: el('div', {class: 'field'}, el('label', {for: 'month', text: 'Month'}), month),
    quarter: el('div', {class: 'field'}, el('label', {for: 'quarter', text: 'Quarter'}), q,
                el('label', {for: 'quarter-year', text: 'of', class: 'inline'}), qyear),
    year: el('div', {class: 'field'}, el('label', {for: 'year', text: 'Year'}), year),
    range: el('div', {class: 'field'}, el('label', {for: 'from', text: 'From'}), from,
              el('label', {for: 'to', text: 'to', class: 'inline'}), to),
  };
  const update = () => { for (const [k, node] of Object.entries(parts)) node.hidden = kind.value !== k; };
  kind.addEventListener('change', update);
  box.append(field('Which period', kind, 'period-kind'), ...Object.values(parts));
  update();
  box.collect = () => {
    switch (kind.value) {
      case 'last-month': return {month: 'last'};
      case 'last-quarter': return {quarter: 'last'};
      case 'last-year': return {year: 'last'};
      case 'month': return {month: month.value};
      case 'quarter': return {quarter: qyear.value + '-Q' + q.value};
      case 'year': return {year: year.value};
      default: return {from: from.value, to: to.value};
    }
  };
  return box;
}

function yesNo(id, label, checked) {
  const input = el('input', {id, type: 'checkbox', checked});
  return {node: el('div', {class: 'field check'}, input, el('label', {for: id, text: label})), input};
}

async function showForm(name) {
  const report = (await reports()).find((r) => r.name === name);
  if (!report) {
    show(el('h1', {text: 'Reports'}), failure('There is no report ' + name + ' that you may run.'));
    return;
  }
  const form = el('form', {id: 'run-form', 'data-report': name});
  const collectors = [];
  for (const choice of report.choices) {
    if (choice.name === 'location') {
      const select = el('select', {id: 'location', name: 'location'});
      if (report.all_locations) select.append(el('option', {value: 'all', text: 'All locations'}));
      for (const l of report.locations) select.append(el('option', {value: l.number, text: l.number + '  ' + l.name}));
      form.append(field('Location', select, 'location'));
      collectors.push((o) => { o.location = select.value === 'all' ? 'all' : Number(select.value); });
    } else if (choice.name === 'period') {
      const box = periodFields();
      form.append(box);
      collectors.push((o) => Object.assign(o, box.collect()));
    } else if (choice.name === 'detail') {
      const box = el('fieldset', {class: 'detail'}, el('legend', {text: 'Lines'}));
      const d = el('input', {id: 'detail', type: 'radio', name: 'detail', value: 'detail', checked: true});
      const s = el('input', {id: 'summary', type: 'radio', name: 'detail', value: 'summary'});
      box.append(el('div', {class: 'field check'}, d, el('label', {for: 'detail', text: 'Detail: a line per sale'})),
                 el('div', {class: 'field check'}, s, el('label', {for: 'summary', text: 'Summary: totals only'})));
      form.append(box);
      collectors.push((o) => { o.detail = d.checked; });
    } else if (choice.name === 'counselor') {
      const input = el('input', {id: 'counselor', maxlength: 3, size: 4, placeholder: 'all',
                                 pattern: '[A-Za-z0-9]{0,3}'});
      form.append(field("Counselor's initials (empty: all)", input, 'counselor'));
      collectors.push((o) => { o.counselor = input.value.trim() === '' ? 'all' : input.value.trim(); });
    } else {
      const box = yesNo(choice.name, choice.label, choice.default === true);
      form.append(box.node);
      collectors.push((o) => { o[choice.name] = box.input.checked; });
    }
  }
  const error = el('p', {class: 'error', role: 'alert', hidden: true, id: 'run-error'});
  const button = el('button', {type: 'submit', id: 'run-button', text: 'Run'});
  form.append(el('div', {class: 'actions'}, button), error);
  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    const options = {};
    for (const c of collectors) c(options);
    button.disabled = true;
    error.hidden = true;
    try {
      const run = await api('/api/runs', {report: name, options});
      go('/runs/' + run.id);
    } catch (err) {
      error.textContent = err.message;
      error.hidden = false;
      button.disabled = false;
    }
  });
  show(el('h1', {text: report.title}), el('p', {class: 'name', text: report.name}), form);
}

function when(seconds) {
  return seconds ? new Date(seconds * 1000).toLocaleString() : '';
}

const kStateText = {queued: 'Waiting for a free place: other reports are running.', running: 'Running...',
                    done: 'Done.', failed: 'The run failed.'};

async function showRun(id) {
  let run;
  try {
    run = await api('/api/runs/' + id);
  } catch (err) {
    show(el('h1', {text: 'Run'}), failure(err.message));
    return;
  }
  const head = [el('h1', {text: run.title}),
                el('p', {class: 'name', text: run.report + ': ' + run.choices + ' (by ' + run.user + ', ' +
                                              when(run.queued_at) + ')'})];
  const status = el('p', {id: 'run-state', class: 'state ' + run.state, 'data-state': run.state,
                          text: kStateText[run.state]});
  const nodes = [...head, status];
  if (run.message) nodes.push(el('pre', {id: 'run-message', class: 'message', text: run.message}));
  if (run.state === 'done') {
    const docs = run.documents;
    const links = el('p', {class: 'documents'});
    if (docs.pdf) links.append(el('a', {href: docs.pdf, id: 'pdf-link', target: '_blank', text: 'Open the PDF'}));
    if (docs.csv) links.append(el('a', {href: docs.csv, id: 'csv-link', download: '', text: 'Download the CSV'}));
    if (docs.chart) links.append(el('a', {href: docs.chart, id: 'chart-link', target: '_blank', text: 'Chart on its own'}));
    nodes.push(links);
    if (docs.chart) nodes.push(el('figure', {class: 'chart'}, el('img', {src: docs.chart, id: 'chart', alt: 'Chart of the report\'s totals'})));
    if (docs.pdf) nodes.push(el('iframe', {src: docs.pdf, id: 'pdf', title: 'The report', class: 'pdf'}));
  }
  show(...nodes);
  if (run.state === 'queued' || run.state === 'running')
    state.timer = setTimeout(() => { if (location.pathname === '/runs/' + id) showRun(id); }, 500);
}

async function showHistory() {
  const runs = (await api('/api/runs')).runs;
  const table = el('table', {class: 'history', id: 'history'});
  table.append(el('thead', {}, el('tr', {}, ...['When', 'Who', 'Report', 'Choices', 'State', 'Exit', 'Message', 'Documents']
    .map((t) => el('th', {text: t})))));
  const body = el('tbody');
  for (const r of runs) {
    const docs = el('td');
    for (const kind of ['pdf', 'csv', 'chart'])
      if (r.documents[kind]) docs.append(el('a', {href: r.documents[kind], text: kind.toUpperCase()}), ' ');
    body.append(el('tr', {}, el('td', {}, link('/runs/' + r.id, when(r.queued_at))), el('td', {text: r.user}),
                   el('td', {text: r.report}), el('td', {text: r.choices}), el('td', {text: r.state}),
                   el('td', {text: r.exit_status === null ? '' : String(r.exit_status)}),
                   el('td', {class: 'message', text: r.message}), docs));
  }
  table.append(body);
  show(el('h1', {text: 'History'}), runs.length ? table : el('p', {text: 'No runs yet.'}));
}

async function showUsers() {
  const users = (await api('/api/users')).users;
  const table = el('table', {class: 'history', id: 'users'});
  table.append(el('thead', {}, el('tr', {}, ...['User', 'Reports', 'Locations', 'Administrator'].map((t) => el('th', {text: t})))));
  const body = el('tbody');
  for (const u of users)
    body.append(el('tr', {}, el('td', {text: u.name}), el('td', {text: u.reports}), el('td', {text: u.locations}),
                   el('td', {text: u.admin ? 'yes' : ''})));
  table.append(body);
  show(el('h1', {text: 'Users'}), table,
       el('p', {text: 'Users are added, changed and removed on the desk\'s machine with "ztdesk user".'}));
}

async function route() {
  const path = location.pathname;
  try {
    let m;
    if ((m = path.match(/^\/report\/([a-z]+)$/))) await showForm(m[1]);
    else if ((m = path.match(/^\/runs\/([0-9a-f]{32})$/))) await showRun(m[1]);
    else if (path === '/history') await showHistory();
    else if (path === '/users') await showUsers();
    else await showReports();
  } catch (err) {
    show(failure(err.message));
  }
}

async function start() {
  const session = await api('/api/session');
  Object.assign(state, session);
  document.getElementById('who').textContent = session.user;
  document.getElementById('nav-users').hidden = !session.admin;
  document.getElementById('logout').addEventListener('click', async () => {
    await api('/api/logout', {}).catch(() => {});
    window.location.assign('/login');
  });
  for (const id of ['nav-reports', 'nav-history', 'nav-users']) {
    const a = document.getElementById(id);
    a.addEventListener('click', (e) => { e.preventDefault(); go(a.getAttribute('href')); });
  }
  window.addEventListener('popstate', route);
  await route();
}

start().catch((err) => show(failure(err.message)));
