// The services of the emulated PC, BIOS, DOS and the language run-time that the program calls.
// Every call here runs on the machine's thread. Calls marked "interrupt point" deliver pending
// host key events (through vector 9) before they do their work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_folder.h"

namespace pc {

// ---- Run-time ---------------------------------------------------------------------------------

// Ends the program with an exit code: runs the exit procedures (newest first), then unwinds to
// the host's main loop. Never returns.
[[noreturn]] void Halt(int code);

// A run-time stop: runs the exit procedures, writes "Runtime error NNN at SSSS:OOOO." on the
// console and ends the program with exit code NNN. Never returns.
[[noreturn]] void RunError(int code);

// Registers a procedure that runs on every end of the program, orderly or not.
using ExitProc = void (*)();
void AddExitProc(ExitProc proc);

// Run-time error numbers.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrDiskRead = 100;
inline constexpr int kErrFileNotOpen = 103;
inline constexpr int kErrDivisionByZero = 200;
inline constexpr int kErrFloatOverflow = 205;
inline constexpr int kErrInvalidFloatOp = 207;

// ---- VGA --------------------------------------------------------------------------------------

// The 65,536-byte video window at segment A000h. Bytes 0 to 63,999 are the visible 320 x 200.
inline constexpr std::size_t kVideoWindowSize = 65536;
std::uint8_t* VideoWindow();

// Input port read. 3DAh: bit 3 set during vertical retrace. 60h: the latest keyboard byte.
// Interrupt point.
std::uint8_t Port(std::uint16_t port);

// Blocks until bit 3 of port 3DAh reads `inRetrace` (returns at once if it already does). The
// same moment a polling loop on the port would see the change. Interrupt point.
void WaitRetraceBit(bool inRetrace);

// ---- Keyboard ---------------------------------------------------------------------------------

using InterruptHandler = void (*)();
InterruptHandler GetIntVec(std::uint8_t vector);
void SetIntVec(std::uint8_t vector, InterruptHandler handler);
// Calls a handler as an interrupt would (flags pushed, far call).
void CallInterrupt(InterruptHandler handler);

// True while a character waits in the BIOS keyboard buffer; takes nothing. Interrupt point.
bool KeyPressed();
// Takes the next character, waiting for one if none is there; an extended key gives 0 first,
// then its scan code. Interrupt point.
std::uint8_t ReadKey();
// Blocks until a character waits in the keyboard buffer, without taking it. Returns at once when
// no source can ever supply one (a headless run without input left, or a played-back run).
void WaitKeyWaiting();

// ---- Speaker, delay, time of day ---------------------------------------------------------------

// Starts a tone, or changes the frequency of the one that sounds. 18 Hz or less: no change.
void Sound(std::uint16_t hz);
void NoSound();
// Waits the given number of milliseconds.
void Delay(std::uint16_t ms);
// The time of day. Interrupt point.
void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths);
// Takes at once up to `limit` readings of the time of day that would each give the time a reading
// gives now, with nothing else happening among them (no retrace starts, no event is due, no stop
// or pause is asked for): spends their time and returns how many were taken. In real pacing none
// are: its readings follow the wall clock.
std::int64_t RepeatTimeReadings(std::int64_t limit);

// ---- Mouse driver -----------------------------------------------------------------------------

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};
// A software interrupt with a register record. Only 33h (the mouse driver) is answered; for
// AX = 3 it sets BX bit 0 while the left button is down, and CX, DX to the position.
void Intr(std::uint8_t vector, Registers& regs);

// ---- Console ----------------------------------------------------------------------------------

// Writes a line (code page 437 bytes) to the text screen and to standard output.
void WriteLn(std::string_view text);
// Reads one line from the console input and discards it; returns once Enter is typed.
void ReadLn();

// ---- Files in the current directory -----------------------------------------------------------

struct File {
  std::string name;
  int handle = -1;                     // host descriptor while open
  const MemoryFile* memory = nullptr;  // or the file in memory, while open
  std::size_t position = 0;            // where the next read of a file in memory starts
  std::uint16_t recordSize = 128;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // a file still open when the program ends is closed
};
void Assign(File& file, std::string_view name);
// Opens for reading and writing with the given record size. Never stops the program: a failure
// is left in IOResult (2 file not found, 3 path not found, 5 access denied).
void Reset(File& file, std::uint16_t recordSize);
// The DOS error number of the last I/O operation, 0 for success. Reading it clears it.
int IOResult();
// Size in records. A failure stops the program.
std::int32_t FileSize(File& file);
// Reads `count` records into `buffer`. Reading fewer than asked is a failure (run-time error
// 100); so is any other failure. A count of 0 reads nothing.
void BlockRead(File& file, void* buffer, std::uint16_t count);
// Closes the file. A failure (103: not open) stops the program.
void Close(File& file);

// ---- Random numbers ---------------------------------------------------------------------------

// Uniform in [0, 1): state s := s * 134775813 + 1 (mod 2^32), result s / 2^32, exact.
long double Random();
// Seeds the generator from the time of day.
void Randomize();

}  // namespace pc
