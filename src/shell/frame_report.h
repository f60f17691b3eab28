#pragma once
// What the program benchmark (bench/program_bench.sh) reads about the frames
// that reached the screen. Both do nothing unless their variable names a file.
namespace quib {

// QUIB_FIRST_FRAME_FILE: the time of the first frame on the screen, in ms of
// the boot-time clock (the clock of /proc/uptime), written once.
void ReportFirstFrame();

// QUIB_FRAME_TIMES_FILE: one line per presented frame, its time in µs of
// CLOCK_MONOTONIC. Written through a buffer of its own and closed at exit,
// so a frame costs no allocation and no system call; a run must end
// normally (SIGTERM does) for the last lines to reach the file.
void ReportFramePresented();

}  // namespace quib
