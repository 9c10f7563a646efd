/*
 * Keeps the prepared answers in one file-wide state and plays them back as key presses.
 * set_dialogue_answers stores them, make_answer_backend switches the unattended mode on, and from
 * then on ask loads a question's keys into a queue that read_key empties one key at a time. A
 * dialogue step therefore has to call ask before it reads. A question without a usable answer and
 * a read from an empty queue both end the program, with different exit statuses.
 */
#include "console/answers.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "console/answer_backend.h"
#include "console/console.h"
#include "console/screen.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr int kMessageRows[] = {22, 23, 24};

// The run's answers and what has been read of them.
struct AnswerState {
  DialogueAnswers given;
  std::set<Question> asked;   // questions whose answer was handed out
  std::deque<int> pending;    // keys of the question being answered
};

std::optional<AnswerState> g_state;   // set before the console starts
bool g_running = false;               // the console runs on the answers

void write_line(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The message rows as the operator would read them, blank rows left out.
std::string message_rows_text() {
  std::string text;
  for (int row : kMessageRows) {
    std::string t = trim_right(screen_row_text(row));
    // For a row with no text find_first_not_of gives npos, and erase then clears the whole string,
    // so the row is skipped below.
    t.erase(0, t.find_first_not_of(' '));
    if (t.empty()) continue;
    if (!text.empty()) text += "  ";
    text += t;
  }
  return text;
}

// ask relies on this never returning: it uses the looked-up answer right after the call that
// handles a missing one. g_state must be set.
[[noreturn]] void usage_error(const std::string& message) {
  const AnswerState& s = *g_state;
  write_line(s.given.program + ": " + message);
  write_line("Usage: " + s.given.usage);
  program_exit(2);
}

class AnswerBackend final : public ConsoleBackend {
 public:
  void draw(const Cell*, int, int, bool) override {}

  int read_key() override {
    AnswerState& s = *g_state;
    if (!s.pending.empty()) {
      int key = s.pending.front();
      s.pending.pop_front();
      return key;
    }
    // A wait no question announced: what the operator would have read
    // is all the command line can be told.
    if (std::string rows = message_rows_text(); !rows.empty()) write_line(rows);
    write_line(s.given.program + ": ended where the operator would have pressed a key");
    program_exit(1);
  }

  bool key_waiting() override { return false; }
  bool wait_for_key(int) override { return true; }
  void bell() override {}
  bool has_colors() override { return true; }
  void suspend() override {}
  void resume() override {}
  void end() override {}
};

}  // namespace

void set_dialogue_answers(DialogueAnswers answers) {
  g_state.emplace();
  g_state->given = std::move(answers);
}

bool console_unattended() { return g_running; }

std::unique_ptr<ConsoleBackend> make_answer_backend() {
  if (!g_state) return nullptr;
  // The given answers stay, so a console that is started again hands them out afresh.
  g_state->asked.clear();
  g_state->pending.clear();
  g_running = true;
  return std::make_unique<AnswerBackend>();
}

void end_answer_backend() { g_running = false; }

void ask(Question q) {
  if (!g_running) return;
  AnswerState& s = *g_state;
  // Keys the previous question left unread must not be taken as the answer to this one.
  s.pending.clear();
  auto found = s.given.answers.find(q);
  if (found == s.given.answers.end()) {
    auto option = s.given.options.find(q);
    usage_error("the dialogue asks a question no option answers" +
                (option == s.given.options.end() ? std::string() : ": give " + option->second));
  }
  const Answer& a = found->second;
  // insert reports false for a question seen before, as when a step refuses location 9 and asks
  // for the location again.
  if (!s.asked.insert(q).second && !a.every_time) {
    std::string rows = message_rows_text();
    usage_error((a.given.empty() ? std::string("an answer") : a.given) + " is not accepted" +
                (rows.empty() ? std::string() : " (" + rows + ")"));
  }
  s.pending.assign(a.keys.begin(), a.keys.end());
}

int32_t exact_answer(Question q) {
  if (!g_running) return 0;
  // Looking up the exact value does not mark the question as asked, so a step may call this before
  // or after ask.
  auto found = g_state->given.answers.find(q);
  return found == g_state->given.answers.end() ? 0 : found->second.exact;
}

void log_unattended(std::string_view text) {
  if (!g_running) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  write_line(line);
}

}  // namespace zt
