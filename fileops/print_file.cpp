// Printing: the viewed file is read a second time, on a file number of its own, line by line
// with the same line reading as the viewer's index, and every line goes to "LPT1" whole with
// CR LF after it; one form feed ejects the page. The viewer's own file number is not touched,
// and nothing is printed unless the file opened is the very one the viewer shows.
#include "fileops/print_file.h"

#include "fileops/close_quietly.h"
#include "fileops/viewed_file.h"
#include "platform/base/errors.h"

namespace lumavex {

namespace {
constexpr char kFormFeed[] = "\x0C";
}  // namespace

void PrintFile(platform::Machine& pc, const std::string& fileName, const std::string& /*dirPath*/) {
  platform::Dos& dos = pc.dos;
  int textFile = 0;
  int printer = 0;
  try {
    const int number = dos.FreeFile();
    dos.Open(fileName, platform::OpenMode::Input, number);
    textFile = number;
    RequireViewedFileOpenAs(dos, textFile);
    const int device = dos.FreeFile();
    dos.Open("LPT1", platform::OpenMode::Output, device);
    printer = device;

    while (!dos.Eof(textFile)) dos.PrintLine(printer, dos.LineInput(textFile));
    dos.PrintText(printer, kFormFeed);
    dos.Close({textFile, printer});
  } catch (const platform::RuntimeError&) {
    // What was printed stays printed; no form feed follows.
    CloseQuietly(dos, {textFile, printer});
    throw;
  }
}

}  // namespace lumavex
