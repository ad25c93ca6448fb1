// Without a window system the plug-in has no configuration view; the host's
// calls succeed and change nothing.
#include "connections/serial/con_view.h"

bool SerialConViewShow(void*) { return true; }
void SerialConViewResize() {}
void SerialConViewHide() {}
void SerialConViewUpdate() {}
void SerialConViewStop() {}
