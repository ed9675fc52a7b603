// A testlib checker that judges nothing: it ends with the outcome and the
// message given to it, so that testlib's own quitf writes the result file
// and the exit status that the adapter's are held to.
//
//   QUIT_OUTCOME=ok|wa|pe|fail QUIT_MESSAGE=TEXT quit_checker INPUT OUTPUT ANSWER [RESULT [-appes]]
#include <cstdlib>
#include <cstring>

#include "testlib.h"

int main(int argc, char* argv[]) {
    registerTestlibCmd(argc, argv);
    const char* outcome = std::getenv("QUIT_OUTCOME");
    const char* message = std::getenv("QUIT_MESSAGE");
    if (outcome == nullptr || message == nullptr) quitf(_fail, "QUIT_OUTCOME and QUIT_MESSAGE must be set");
    // testlib turns an _ok with unread output into "Extra information in
    // the output file": read it all.
    while (!ouf.seekEof()) ouf.readToken();
    if (std::strcmp(outcome, "ok") == 0) quitf(_ok, "%s", message);
    if (std::strcmp(outcome, "wa") == 0) quitf(_wa, "%s", message);
    if (std::strcmp(outcome, "pe") == 0) quitf(_pe, "%s", message);
    if (std::strcmp(outcome, "fail") == 0) quitf(_fail, "%s", message);
    quitf(_fail, "unknown QUIT_OUTCOME %s", outcome);
}
