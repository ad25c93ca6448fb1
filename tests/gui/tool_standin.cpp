// Stands in for an external configuration tool: runs for a moment and ends.
#include <windows.h>

int main() {
  Sleep(1500);
  return 0;
}
