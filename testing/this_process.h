// What the tests, the benchmark and the fuzz targets ask of the system about
// the running process: its id, and the bytes it has read so far.
//
// Implemented in this_process_linux.cpp and this_process_windows.cpp.
#ifndef VANTOKI_TESTING_THIS_PROCESS_H_
#define VANTOKI_TESTING_THIS_PROCESS_H_

namespace vantoki {

// The running program's process id, to keep the files of programs that
// run side by side apart.
int processId();

// The bytes this process has read from files and devices through the
// system so far (Linux: rchar of /proc/self/io; Windows: the process's read
// transfer count). Answers false where the system does not count them.
bool bytesReadByProcess(long long* bytes);

}  // namespace vantoki

#endif  // VANTOKI_TESTING_THIS_PROCESS_H_
