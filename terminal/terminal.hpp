#pragma once
// The real console: the screen model shown through ncursesw, keys read from
// the terminal and decoded by the key table, sound through the bell (or the
// Linux console's tone generator), and the hand-over by exec of a program.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/console.hpp"
#include "ports/handover.hpp"
#include "terminal/key_decoder.hpp"
#include "ports/keyboard.hpp"
#include "screen/screen.hpp"
#include "ports/sound.hpp"

namespace rec {

// The terminal cannot be used (not a terminal, TERM unset, dumb or unknown).
class TerminalUnusable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Terminal final : public Keyboard, public Sound, public Handover, public Display {
 public:
  explicit Terminal(Screen& screen);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::optional<Key> poll() override;
  Key wait_key() override;
  std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override;
  void tone(int hertz, int ticks) override;
  void beep() override;
  void start(const std::string& program) override;
  void plain_report(const std::string& line) override;

  // Shows the model; false while the terminal is smaller than 80 x 25.
  bool present();
  void show() override { present(); }
  // Shows the model a last time and gives the terminal back as it was found.
  void restore();

 private:
  // The constructor's steps, in order. What the terminal is and can do
  // (throws TerminalUnusable for one that cannot be used); returns what
  // gives it back as it was.
  std::string probe();
  // Termination signals give the terminal back and end the program; a
  // resize is noted for the next frame.
  void catch_signals(const std::string& restore);
  // curses started in raw mode, without echo, with the cursor hidden.
  void enter_modes();
  void come_back_once();
  // The PC colours as curses colour pairs.
  void start_colours();

  bool read_bytes(int timeout_ms);  // false on time-out
  void handle_resize();
  // While the notice of a terminal too small shows: input dropped, Ctrl+C ends.
  void wait_while_too_small();
  void put_cell(int row, int column);
  void paint_beyond_the_screen();
  std::string in_own_colours(const std::string& sent) const;
  void insert_in_rows();
  std::string cursor_move(int from_row, int from_column, int to_row, int to_column) const;
  void show_cursor_shape();
  short pair_of(int fg, int bg) const;

  static constexpr int kFormFg = 0, kFormBg = 7;

  Screen& screen_;
  KeyDecoder decoder_;
  bool active_ = false;
  bool utf8_ = true;
  bool linux_console_ = false;
  bool sixteen_colours_ = false;
  // Sent around what is drawn beyond the screen: the cursor and the colours
  // kept and given back, and the terminal's own colours; empty when the
  // terminal cannot keep them.
  std::string keep_, own_colours_, give_back_;
  std::string shape_overwrite_, shape_insert_, shape_reset_;
  // What the terminal was last told of the cursor's shape.
  enum class CursorShape { terminal_default, overwrite, insert };
  CursorShape shown_shape_ = CursorShape::terminal_default;
  // The terminal's insertion and deletion of one character (empty where it
  // has none), its cursor movements, and the cells as last shown (empty
  // when unknown).
  std::string insert_one_, delete_one_, address_, right_, left_;
  std::vector<Cell> shown_;
};

}  // namespace rec
