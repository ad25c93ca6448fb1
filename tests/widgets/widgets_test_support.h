#pragma once
// A host window with a toolkit dialog inside, for the widget tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "widgets/wgt_core.h"
#include "widgets/wgt_widgets.h"

// Dispatches messages until cond holds or timeoutMs passes (never a fixed sleep).
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 5000);
// Dispatches what is queued now.
void Pump();

// Every event that reached the dialog, in order.
struct RecordedEvent {
  WGT_Component* source;
  uint32_t event;
  intptr_t value;
};
class RecordingDialog : public WGT_Dialog {
 public:
  void OnEvent(WGT_Component& source, uint32_t event, intptr_t value) override {
    events.push_back(RecordedEvent{&source, event, value});
  }
  int Count(uint32_t event) const;
  std::vector<RecordedEvent> events;
};

// A 16x16 test image on the magenta key: a filled square of the colour, with
// a dark outline; shape 1 adds a white bar (tells images apart).
HBITMAP MakeTestImage(COLORREF colour, int shape = 0);

// Host window (client 600 x 440 logical) with a RecordingDialog filling it.
class WidgetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // A fresh dialog at the given DPI (0 = the real one).
  void Rebuild(UINT dpiOverride);
  HWND host = nullptr;
  std::unique_ptr<RecordingDialog> dialog;
};

// The host window's class: forwards notifications of toolkit children.
const wchar_t* HostClassName();
// Client size in logical pixels; withMenu leaves room for a menu bar.
HWND CreateHostWindow(int clientWidth, int clientHeight, const wchar_t* title = L"Widgets", bool withMenu = false,
                      int x = 20, int y = 20);
