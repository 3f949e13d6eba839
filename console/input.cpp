// Placeholder: the key decoder and the line editor are being built.
#include "console/input.h"

namespace console {
bool KeyWaiting() { return true; }
Text ReadKey() { return u"q"; }
void WaitForInput() {}
Text ReadLine() { return Text(); }
Text ToUpper(TextView text) { return Text(text); }
bool TextEquals(TextView a, TextView b) { return a == b; }
void QueueEventForTest(const InputEvent&) {}
}  // namespace console
