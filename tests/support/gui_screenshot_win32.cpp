/*
 * Captures a window's on-screen pixels and writes them as a PNG file for test screenshots, with no
 * image library. CaptureWindowPixels forces a repaint, drains pending messages, then copies the
 * window's visible rectangle from the screen into a top-down 32-bit DIB, keeping 0x00RRGGBB
 * values. EncodePng packs these as 8-bit RGB into an IHDR chunk, one IDAT chunk of stored deflate
 * blocks, and IEND, each with its CRC-32. SaveWindowScreenshot chains the two and writes the name
 * plus .png into BROVEX_SCREENSHOTS or a relative default folder.
 */
#include "support/gui_screenshot_win32.h"

#include <cstdio>
#include <cstdlib>

namespace {

// This is PNG's CRC-32. The table is built on first use from the reflected polynomial 0xEDB88320,
// and crc lets a running value be continued across calls.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, as PNG lengths, sizes and CRCs require.
void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers the four type letters plus the data. IEND,
// for instance, is length 0 with a CRC over IEND alone.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string ZlibStored(const std::string& raw) {
  std::string out;
  // 0x78 0x01 is a deflate header with a 32K window whose check bits make the pair a multiple of
  // 31.
  out += char(0x78);
  out += char(0x01);
  size_t offset = 0;
  do {
    size_t length = raw.size() - offset;
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    if (length > 65535) length = 65535;
    bool last = offset + length == raw.size();
    // The byte holds BFINAL for the last block with block type 00 (stored). LEN and its ones'
    // complement NLEN follow, little-endian.
    out += char(last ? 1 : 0);
    out += char(length & 0xFF);
    out += char(length >> 8);
    out += char(~length & 0xFF);
    out += char((~length >> 8) & 0xFF);
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  // The Adler-32 checksum of the uncompressed bytes, with sums starting at 1 and 0, goes last,
  // big-endian.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

std::wstring ScreenshotFolder() {
  const wchar_t* configured = _wgetenv(L"BROVEX_SCREENSHOTS");
  if (configured != nullptr && configured[0] != 0) return configured;
  return L"..\\..\\screenshots";
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
  std::string header;
  // IHDR holds width, height, bit depth 8 and colour type 2 (RGB), then zero for compression,
  // filter and interlace.
  PutBigEndian(header, uint32_t(width));
  PutBigEndian(header, uint32_t(height));
  header += char(8);  // bits per channel
  header += char(2);  // RGB
  header += char(0);
  header += char(0);
  header += char(0);
  std::string raw;
  // Each row is one filter byte plus three bytes per pixel, so a 2 by 1 image gives 7 raw bytes.
  // pixels must hold width × height values.
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += char(0);  // no filter
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      // Red is taken from bits 16 to 23 of each 0x00RRGGBB value.
      raw += char((p >> 16) & 0xFF);
      raw += char((p >> 8) & 0xFF);
      raw += char(p & 0xFF);
    }
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", std::string());
  return png;
}

bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<uint32_t>* pixels) {
  RECT rect;
  if (window == nullptr || !GetWindowRect(window, &rect)) return false;
  // Only what is on the screen can be read from it.
  const RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  // A window entirely off-screen cannot be captured and gives false.
  if (!IntersectRect(&rect, &rect, &screen)) return false;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  // Everything drawn before the picture is taken.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  MSG message;
  // Paint messages sent by RedrawWindow are handled before the screen is read.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  GdiFlush();

  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = w;
  // A negative height makes rows run top-down, in the same order as PNG.
  format.bmiHeader.biHeight = -h;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC display = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(display);
  HBITMAP bitmap = CreateDIBSection(display, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    DeleteDC(memory);
    ReleaseDC(nullptr, display);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  // This copies whatever is on screen in that rectangle, including windows overlapping it.
  // CAPTUREBLT also brings in layered windows.
  BitBlt(memory, 0, 0, w, h, display, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  pixels->assign(size_t(w) * size_t(h), 0);
  const auto* source = static_cast<const uint32_t*>(bits);
  // The DIB stores bytes as blue, green, red, then an unused byte, so each little-endian word
  // reads as 0xXXRRGGBB. The mask drops the top byte.
  for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = source[i] & 0x00FFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, display);
  *width = w;
  *height = h;
  return true;
}

bool SaveWindowScreenshot(HWND window, const char* name) {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  if (name == nullptr || !CaptureWindowPixels(window, &width, &height, &pixels)) return false;
  std::wstring folder = ScreenshotFolder();
  // Creates at most the last folder level. An existing folder is not an error here, since the
  // result is not checked.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring path = folder + L"\\";
  // Each byte of name becomes one UTF-16 unit, so only ASCII names come out as written.
  for (const char* c = name; *c != 0; ++c) path += wchar_t(static_cast<unsigned char>(*c));
  path += L".png";
  std::string png = EncodePng(width, height, pixels);
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
  // False when the file cannot be opened, the write was short, or closing fails.
  return fclose(file) == 0 && written;
}
