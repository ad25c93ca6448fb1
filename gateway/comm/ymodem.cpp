// YMODEM in CRC mode over terminal requests: the receive states 5 to 13 behind
// "sb NAME" and the send states 0 to 4 behind "config".
#include "gateway/comm/ymodem.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "framework/folders.h"
#include "gateway/comm/terminal.h"

namespace {

// The YMODEM control bytes: 'C' asks the sender for CRC-checked blocks, and 0x1A fills the unused
// tail of the last data block.
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 'C';
constexpr uint8_t kPad = 0x1A;

// SOH announces a 128-byte block and STX a 1024-byte one; the sender frames block 0 with SOH and
// every data block with STX, while the receiver accepts either for any block.
constexpr uint32_t kHeaderBlockSize = 128;
constexpr uint32_t kDataBlockSize = 1024;
constexpr uint32_t kFrameExtra = 5;  // start, number, complement, two CRC bytes
// Marks a size that the header did not give or that does not fit in 32 bits; the receiver then
// writes whole blocks, padding included.
constexpr uint32_t kNoSize = 0xFFFFFFFFu;

// Only the first byte of a block may take up to 10 s; block bodies and the answers to sent blocks
// get 1 s of quiet line.
constexpr uint32_t kFirstByteMs = 10000;
constexpr uint32_t kByteMs = 1000;
// A discard drops at most 1 KiB per call, reading until the line has been quiet for 100 ms, so the
// remains of a bad block are gone before the NAK or CAN.
constexpr uint32_t kDiscardMs = 100;
constexpr uint32_t kDiscardBytes = 1024;

constexpr size_t kPathSize = kPLT_PathSize;
constexpr size_t kCommandSize = 2048;
constexpr const char* kConfigurationName = "config.cfg";

// Each handler tells Run to go on (myState then names the next handler), to stop with success, or
// to stop with the error already recorded.
enum class Step { kNext, kDone, kFailed };

bool SendByte(CNX_Link& link, uint8_t c) { return CNX_TerminalWrite(link, &c, 1); }

// Best effort: the transfer has failed already and the peer only has to stop.
void SendCancel(CNX_Link& link) {
  // Two CANs are sent because a single CAN is treated as possible noise; both write results are
  // ignored.
  SendByte(link, kCan);
  SendByte(link, kCan);
}

bool Discard(CNX_Link& link) {
  uint8_t scratch[kDiscardBytes];
  uint32_t n = sizeof scratch;
  return CNX_TerminalRead(link, kDiscardMs, scratch, &n);
}

// A read of one byte; *got tells whether one came before the line went quiet.
bool ReadByte(CNX_Link& link, uint32_t timeoutMs, uint8_t* c, bool* got) {
  uint32_t n = 1;
  if (!CNX_TerminalRead(link, timeoutMs, c, &n)) return false;
  *got = n == 1;
  return true;
}

// Records nothing: the caller stops the peer first.
bool EqualsIgnoringCase(const char* a, size_t n, const char* b) {
  // Only ASCII a to z are folded to upper case, so b must be given in upper case.
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// Windows opens these devices whatever the folder and extension.
bool IsDeviceName(const char* name) {
  // Compares only the part before the first dot, without trailing spaces, so "nul.txt" and "COM1
  // .log" both count as devices.
  size_t n = 0;
  while (name[n] != 0 && name[n] != '.') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (EqualsIgnoringCase(name, n, device)) return true;
  // COM and LPT match only with a single digit: "lpt9" has n 4 and a digit at index 3, while
  // "COM10" has n 5 and passes.
  if (n == 4 && name[3] >= '0' && name[3] <= '9')
    return EqualsIgnoringCase(name, 3, "COM") || EqualsIgnoringCase(name, 3, "LPT");
  return false;
}

// The received name as a readable error detail, whatever bytes it holds.
void ReadableName(const uint8_t* name, size_t n, char16_t* out, size_t capacity) {
  // Keeps at most capacity - 1 bytes plus the terminating zero and turns every byte outside
  // printable ASCII into '?'; a 100-byte name in 65 slots shows its first 64 bytes.
  size_t length = n < capacity - 1 ? n : capacity - 1;
  for (size_t i = 0; i < length; ++i) out[i] = name[i] >= 0x20 && name[i] < 0x7F ? char16_t(name[i]) : u'?';
  out[length] = 0;
}

// Receive state machine: 5 sends 'C', 6 waits for a block start, 7 reads the body, 8 waits between
// blocks, 9 checks number and CRC, 10 takes block 0, 11 writes data, 12 handles EOT and 13 handles
// CAN. Run dispatches on myState until a handler ends the transfer, and failures close and delete
// a partly written file.
class Receiver {
 public:
  Receiver(CNX_Link& link, const char16_t* folder, const char* expectedName)
      : myLink(link), myFolder(folder), myExpectedName(expectedName) {}

  // Cancellation is checked once per step, so an abort waits at most for the current read.
  bool Run() {
    for (;;) {
      if (myLink.CancelRequested()) return UserAbort();
      Step step;
      switch (myState) {
        case 5: step = Request(); break;
        case 6: step = FirstByte(); break;
        case 7: step = Body(); break;
        case 8: step = NextStart(); break;
        case 9: step = Check(); break;
        case 10: step = Header(); break;
        case 11: step = Data(); break;
        case 12: step = EndOfFile(); break;
        case 13: step = CanReceived(); break;
        default: step = Fail(kCNX_ErrYmodemState, false); break;
      }
      if (step != Step::kNext) return step == Step::kDone;
    }
  }

 private:
  // Sent before each file's block 0 and again while the sender stays silent; after a header ACK
  // the state returns here, so the first data block is asked for with a new 'C'.
  Step Request() {
    if (!SendByte(myLink, kCrcRequest)) return Broken();
    myState = 6;
    return Step::kNext;
  }

  Step FirstByte() {
    uint8_t c = 0;
    bool got = false;
    if (!ReadByte(myLink, kFirstByteMs, &c, &got)) return Broken();
    if (!got) {
      // 'C' goes out at most 31 times.
      if (++myRetries <= 30) {
        myState = 5;
        return Step::kNext;
      }
      return Fail(kCNX_ErrYmodemNoStart, false);
    }
    if (c == kSoh || c == kStx) {
      myBlockSize = c == kStx ? kDataBlockSize : kHeaderBlockSize;
      myState = 7;
    } else if (c == kEot) {
      myState = 12;
    } else if (c == kCan) {
      myState = 13;
    } else {
      // Noise counts against the same limit as silence, so a line that keeps
      // babbling cannot hold the transfer forever.
      if (++myRetries > 30) return Fail(kCNX_ErrYmodemNoStart, false);
      // The rest of the garbled input is drained before the NAK, so the NAK does not meet old
      // bytes.
      if (!Discard(myLink) || !SendByte(myLink, kNak)) return Broken();
    }
    return Step::kNext;
  }

  // Reads number, complement, data and both CRC bytes in one request; a short read counts as a
  // retry and is NAKed, and the block start is then awaited again in state 8.
  Step Body() {
    uint32_t n = myBlockSize + 4;
    if (!CNX_TerminalRead(myLink, kByteMs, myBlock, &n)) return Broken();
    if (n < myBlockSize + 4) {
      ++myRetries;  // a sender that only ever sends broken blocks runs into the limit
      if (!SendByte(myLink, kNak)) return Broken();
      myState = 8;
    } else {
      myState = 9;
    }
    return Step::kNext;
  }

  // Between blocks at most 10 retries are allowed, fewer than the 30 at the start. The EOT and CAN
  // flags survive only a repeat of the same byte or a silent read in between.
  Step NextStart() {
    if (myRetries >= 10) return Fail(kCNX_ErrYmodemRetries, true);
    uint8_t c = 0;
    bool got = false;
    if (!ReadByte(myLink, kByteMs, &c, &got)) return Broken();
    if (!got) {
      if (myRetries++ > 10) return Fail(kCNX_ErrYmodemRetries, true);
      if (!SendByte(myLink, kNak)) return Broken();
    } else if (c == kSoh || c == kStx) {
      myBlockSize = c == kStx ? kDataBlockSize : kHeaderBlockSize;
      myEotSeen = myCanSeen = false;
      myState = 7;
    } else if (c == kEot) {
      myCanSeen = false;
      myState = 12;
    } else if (c == kCan) {
      myEotSeen = false;
      myState = 13;
    } else {
      ++myRetries;
      myEotSeen = myCanSeen = false;
      if (!Discard(myLink) || !SendByte(myLink, kNak)) return Broken();
    }
    return Step::kNext;
  }

  // Block numbers are uint8_t and wrap at 256. A repeat of the last acknowledged block is ACKed
  // again without a CRC check or a second write.
  Step Check() {
    uint8_t number = myBlock[0];
    if (number != uint8_t(~myBlock[1])) return Reject();
    if (number == myLastAcked) {
      // Our acknowledgement was lost and the block came again.
      if (!SendByte(myLink, kAck)) return Broken();
      myRetries = 0;
      myState = 8;
      return Step::kNext;
    }
    // myFile tells block 0 from data: with no open file the block is a header (state 10),
    // otherwise data (state 11).
    if (number == myExpected) {
      if (!CrcMatches()) return Reject();
      myState = myFile != nullptr ? 11 : 10;
      return Step::kNext;
    }
    // Any other number is a sequence error, except block 0 after the announced size has been
    // written in full.
    if (number != 0 || myRemaining != 0) return Fail(kCNX_ErrYmodemSequence, true);
    // Block 0 of the next file, or the batch end, without an EOT before it.
    if (!CrcMatches()) return Reject();
    if (!CloseFile()) return Fail(PLT_LOC_ERR_FAILED_TO_WRITE_FILE, true);
    // The first data byte is the first byte of the name: a non-empty name starts the next file,
    // and an empty one ends the batch with a final ACK.
    if (myBlock[2] != 0) {
      myExpected = 0;
      myState = 10;
      return Step::kNext;
    }
    return SendByte(myLink, kAck) ? Step::kDone : Broken();
  }

  // Block 0 holds the NUL-terminated name and then the size in decimal; an empty name marks the
  // batch end.
  Step Header() {
    const uint8_t* data = myBlock + 2;
    if (data[0] == 0) return SendByte(myLink, kAck) ? Step::kDone : Broken();
    const void* end = std::memchr(data, 0, myBlockSize);
    size_t nameLength = end != nullptr ? size_t(static_cast<const uint8_t*>(end) - data) : myBlockSize;
    // Only the asked-for name can reach the disk, so the gateway cannot pick a path.
    if (nameLength != std::strlen(myExpectedName) || std::memcmp(data, myExpectedName, nameLength) != 0) {
      char16_t name[65];
      ReadableName(data, nameLength, name, 65);
      return Refuse(PLT_LOC_ERR_ILLEGAL, name);
    }
    // A name that fills the block leaves no room for a size: 128 name bytes with no NUL give
    // sizeAt 129, which is not below 128, so the size is kNoSize.
    size_t sizeAt = nameLength + 1;
    myRemaining = sizeAt < myBlockSize ? ParseSize(data + sizeAt, myBlockSize - sizeAt) : kNoSize;
    if (!CNX_LocalFilePath(myFolder, myExpectedName, myPath)) return Refuse(PLT_LOC_ERR_BUFFER_TOO_SMALL, nullptr);
    // An existing file of the same name is truncated; myPath keeps the path so a failed transfer
    // can delete the file.
    myFile = FND_OsFileOpen(myPath, kFND_OsFileWrite | kFND_OsFileCreate | kFND_OsFileTruncate);
    if (myFile == nullptr) return Refuse(PLT_LOC_ERR_FAILED_TO_CREATE_FILE, myPath);
    // myLastAcked becomes 0, so a block 0 repeated after a lost ACK is only acknowledged again,
    // and data blocks count from 1.
    myLastAcked = myExpected;
    myExpected = 1;
    myRetries = 0;
    if (!SendByte(myLink, kAck)) return Broken();
    myState = 5;
    return Step::kNext;
  }

  // Writes only the announced remainder, so the padding of the last block stays out of the file: a
  // 1500-byte file is written as 1024 and then 476 bytes. A write that makes no progress counts as
  // a failure instead of looping.
  Step Data() {
    uint32_t n = myRemaining < myBlockSize ? myRemaining : myBlockSize;
    for (uint32_t written = 0; written < n;) {
      size_t done = 0;
      if (!FND_OsFileWrite(myFile, myBlock + 2 + written, n - written, &done) || done == 0)
        return Fail(PLT_LOC_ERR_FAILED_TO_WRITE_FILE, true);
      written += uint32_t(done);
    }
    myRemaining -= n;
    myLastAcked = myExpected;
    ++myExpected;
    myRetries = 0;
    if (!SendByte(myLink, kAck)) return Broken();
    myState = 8;
    return Step::kNext;
  }

  Step EndOfFile() {
    if (!myEotSeen) {
      // A lone EOT may be line noise; the sender repeats a real one.
      myEotSeen = true;
      myRetries = 0;
      if (!SendByte(myLink, kNak)) return Broken();
      myState = 8;
      return Step::kNext;
    }
    // The second EOT in a row closes the file, and a failed close deletes it. The counters are
    // reset for the next block 0, with myLastAcked at 255 so that block 0 is not taken as a
    // repeat.
    if (!CloseFile()) return Fail(PLT_LOC_ERR_FAILED_TO_WRITE_FILE, true);
    if (!SendByte(myLink, kAck)) return Broken();
    myRetries = 0;
    myExpected = 0;
    myLastAcked = 255;
    myEotSeen = myCanSeen = false;
    myState = 5;
    return Step::kNext;
  }

  // As with EOT, the first CAN is NAKed and only a second one ends the transfer; the partial file
  // is deleted and the line drained, and the write and read results are ignored.
  Step CanReceived() {
    if (!myCanSeen) {
      myCanSeen = true;
      if (!SendByte(myLink, kNak)) return Broken();
      myRetries = 0;
      myState = 8;
      return Step::kNext;
    }
    SendByte(myLink, kAck);
    DropFile();
    Discard(myLink);
    FND_RecordError(kCNX_ErrYmodemCancelled);
    return Step::kFailed;
  }

  // Block 0 is not taken: the peer is stopped and nothing is written.
  Step Refuse(uint32_t code, const char16_t* detail) {
    // Drains the line, then cancels; both results are ignored because code is the error that gets
    // reported.
    Discard(myLink);
    SendCancel(myLink);
    FND_RecordError(code, detail);
    return Step::kFailed;
  }

  // Counts against the limit checked in NextStart, drains the bad block's remains and asks for the
  // block again.
  Step Reject() {
    ++myRetries;
    if (!Discard(myLink) || !SendByte(myLink, kNak)) return Broken();
    myState = 8;
    return Step::kNext;
  }

  // The CRC follows the data big-endian; number and complement occupy myBlock[0] and [1].
  bool CrcMatches() const {
    uint16_t crc = uint16_t(myBlock[2 + myBlockSize] << 8 | myBlock[3 + myBlockSize]);
    return CNX_Crc16(myBlock + 2, myBlockSize) == crc;
  }

  // The size after the name's NUL, read as "%u"; without digits the file has none.
  static uint32_t ParseSize(const uint8_t* text, size_t n) {
    size_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    // Leading spaces are skipped and the digits stop at the first non-digit, so "1500 1234" gives
    // 1500.
    if (i == n || text[i] < '0' || text[i] > '9') return kNoSize;
    uint64_t value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + uint64_t(text[i] - '0');
      // Values that reach kNoSize collapse to kNoSize, so a parsed size can never reach the marker
      // by overflow.
      if (value >= kNoSize) return kNoSize;
    }
    return uint32_t(value);
  }

  // myFile is cleared before the close, so a later DropFile does nothing; a failed close deletes
  // the file and returns false.
  bool CloseFile() {
    if (myFile == nullptr) return true;
    FND_OsFile* file = myFile;
    myFile = nullptr;
    if (FND_OsFileClose(file)) return true;
    FND_OsDeleteFile(myPath);
    return false;
  }

  // Used on failure: closes without checking the result and deletes whatever was written.
  void DropFile() {
    if (myFile == nullptr) return;
    FND_OsFileClose(myFile);
    myFile = nullptr;
    FND_OsDeleteFile(myPath);
  }

  // cancelPeer is false for the start and state errors, where no blocks are being exchanged.
  Step Fail(uint32_t code, bool cancelPeer) {
    if (cancelPeer) SendCancel(myLink);
    DropFile();
    FND_RecordError(code);
    return Step::kFailed;
  }

  // The link has recorded its own code.
  Step Broken() {
    DropFile();
    return Step::kFailed;
  }

  bool UserAbort() {
    SendCancel(myLink);
    DropFile();
    Discard(myLink);
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }

  CNX_Link& myLink;
  const char16_t* myFolder;
  const char* myExpectedName;
  // Starts at 5: the receiver opens by asking for CRC mode.
  int myState = 5;
  // Shared by all states; reset after each good block and header and on the first sighting of an
  // EOT or CAN.
  uint8_t myRetries = 0;
  // Number of the next block wanted; 0 while a file's header is awaited.
  uint8_t myExpected = 0;
  uint8_t myLastAcked = 255;
  uint32_t myBlockSize = kHeaderBlockSize;
  // Bytes of the current file still to write, or kNoSize.
  uint32_t myRemaining = 0;
  // Set by a first EOT or CAN, which is NAKed; a second one in a row ends the file or the
  // transfer.
  bool myEotSeen = false;
  bool myCanSeen = false;
  FND_OsFile* myFile = nullptr;
  char16_t myPath[kPathSize] = {};
  // One block as Body reads it: number, complement, up to 1024 data bytes and the CRC, without the
  // start byte.
  uint8_t myBlock[kDataBlockSize + 4] = {};
};

// Send state machine for one file: 0 waits for 'C', 1 sends block 0, 2 sends a data block or EOT,
// 3 waits for a block's answer and 4 waits for the EOT's ACK. Once the EOT is acked, the next 'C'
// gets an empty block 0, and the ACK of that block ends the batch. When the caller has already
// seen the 'C', the machine starts at 1.
class Sender {
 public:
  Sender(CNX_Link& link, const char16_t* folder, const char* fileName, bool requested)
      : myLink(link), myFolder(folder), myFileName(fileName), myState(requested ? 1 : 0) {}
  // The destructor closes a still-open file on every return path.
  ~Sender() { CloseFile(); }

  bool Run() {
    for (;;) {
      if (myLink.CancelRequested()) {
        SendCancel(myLink);
        CloseFile();
        FND_RecordError(PLT_LOC_ERR_USER_ABORT);
        return false;
      }
      Step step;
      switch (myState) {
        case 0: step = AwaitRequest(); break;
        case 1: step = Header(); break;
        case 2: step = Data(); break;
        case 3: step = Acknowledge(); break;
        case 4: step = AfterEot(); break;
        default: step = Fail(kCNX_ErrYmodemState, false); break;
      }
      if (step != Step::kNext) return step == Step::kDone;
    }
  }

 private:
  // Each call counts one retry and an unexpected byte one more, up to 30, at 1 s per read. A
  // header ACK also returns here, so the next 'C' leads to data rather than a second header.
  Step AwaitRequest() {
    if (myRetries++ >= 30) return Fail(kCNX_ErrYmodemNoStart, true);
    uint8_t c = 0;
    bool got = false;
    if (!ReadByte(myLink, kByteMs, &c, &got)) return Broken();
    if (!got) return Step::kNext;
    if (c == kCrcRequest) {
      myRetries = 0;
      myCanSeen = false;
      myState = myHeaderAcked ? 2 : 1;
    } else if (c == kCan) {
      return SeenCan();
    } else {
      ++myRetries;
      myCanSeen = false;
    }
    return Step::kNext;
  }

  Step Header() {
    // The header is built in place: start byte, number 0, complement 0xFF, then name, NUL and
    // decimal size, zero-padded to 128 bytes.
    std::memset(myBlock, 0, kHeaderBlockSize + kFrameExtra);
    myBlock[0] = kSoh;
    myBlock[1] = 0;
    myBlock[2] = 0xFF;
    // After the one file the empty header ends the batch.
    if (myFilesDone == 0) {
      // The file is opened when the first header is built and stays open for the data blocks; if
      // it cannot be opened, the peer gets CANs.
      CloseFile();
      uint64_t size = 0;
      if (!CNX_LocalFilePath(myFolder, myFileName, myPath)) return Fail(PLT_LOC_ERR_BUFFER_TOO_SMALL, true);
      myFile = FND_OsFileOpen(myPath, kFND_OsFileRead);
      if (myFile == nullptr || !FND_OsFileSize(myFile, &size)) {
        CloseFile();
        SendCancel(myLink);
        FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, myPath);
        return Step::kFailed;
      }
      if (size >= kNoSize) return Fail(PLT_LOC_ERR_FILE_TOO_LARGE, true);
      myRemaining = uint32_t(size);
      size_t nameLength = std::strlen(myFileName);
      char sizeText[16];
      int sizeLength = FND_Format(sizeText, sizeof sizeText, "%u", myRemaining);
      // Name, NUL and digits must fit in 128 bytes: a 120-byte name with a 7-digit size needs
      // exactly 128 and passes, while an 8-digit size fails.
      if (sizeLength < 0 || nameLength + 1 + size_t(sizeLength) > kHeaderBlockSize)
        return Fail(PLT_LOC_ERR_BUFFER_TOO_SMALL, true);
      std::memcpy(myBlock + 3, myFileName, nameLength);
      std::memcpy(myBlock + 3 + nameLength + 1, sizeText, size_t(sizeLength));
    }
    // After block 0 the next number is 1, the first data block.
    return SendBlock(kHeaderBlockSize, 1);
  }

  // An empty remainder sends EOT instead of a block, so a 2048-byte file goes out as two blocks
  // and then EOT, and an empty file sends EOT right after its header.
  Step Data() {
    if (myRemaining == 0) {
      CloseFile();
      if (!SendByte(myLink, kEot)) return Broken();
      myState = 4;
      return Step::kNext;
    }
    // Resetting here gives each data block its own 10 tries in Acknowledge.
    myRetries = 0;
    myBlock[0] = kStx;
    myBlock[1] = myBlockNumber;
    myBlock[2] = uint8_t(~myBlockNumber);
    // The whole block is padded first, so a short last block carries 0x1A behind the file's bytes.
    std::memset(myBlock + 3, kPad, kDataBlockSize);
    uint32_t n = myRemaining < kDataBlockSize ? myRemaining : kDataBlockSize;
    uint32_t filled = 0;
    while (filled < n) {
      size_t done = 0;
      if (!FND_OsFileRead(myFile, myBlock + 3 + filled, n - filled, &done) || done == 0)
        return Fail(PLT_LOC_ERR_FAILED_TO_READ_FILE, true);
      filled += uint32_t(done);
    }
    myRemaining -= n;
    return SendBlock(kDataBlockSize, uint8_t(myBlockNumber + 1));
  }

  // An ACK moves on: after data to the next block, after the first header back to waiting for 'C',
  // after the closing empty header to success. A NAK resends the stored frame unchanged, and after
  // 10 retries of silence, NAK or noise the sender gives up.
  Step Acknowledge() {
    if (myRetries > 9) return Fail(kCNX_ErrYmodemRetries, true);
    uint8_t c = 0;
    bool got = false;
    if (!ReadByte(myLink, kByteMs, &c, &got)) return Broken();
    if (!got) {
      // A receiver that fell silent must not hold the tool forever.
      ++myRetries;
    } else if (c == kAck) {
      if (myHeaderAcked) {
        myState = 2;
      } else if (myFilesDone >= 1) {
        return Step::kDone;
      } else {
        myHeaderAcked = true;
        myRetries = 0;
        myCanSeen = false;
        myState = 0;
      }
    } else if (c == kNak) {
      ++myRetries;
      if (!CNX_TerminalWrite(myLink, myBlock, myBlockLength)) return Broken();
    } else if (c == kCan) {
      return SeenCan();
    } else {
      myCanSeen = false;
      ++myRetries;
    }
    return Step::kNext;
  }

  // Waits for the EOT's ACK and repeats the EOT on each NAK; the ACK counts the file as done and
  // restarts numbering for the closing header.
  Step AfterEot() {
    if (myRetries >= 10) return Fail(kCNX_ErrYmodemRetries, true);
    uint8_t c = 0;
    bool got = false;
    if (!ReadByte(myLink, kByteMs, &c, &got)) return Broken();
    if (!got) {
      ++myRetries;
    } else if (c == kAck) {
      ++myFilesDone;
      myBlockNumber = 0;
      myHeaderAcked = false;
      myState = 0;
    } else if (c == kNak) {
      if (!SendByte(myLink, kEot)) return Broken();
      ++myRetries;
    } else if (c == kCan) {
      return SeenCan();
    } else {
      ++myRetries;
    }
    return Step::kNext;
  }

  // One CAN may be noise and is answered with NAK; two end the transfer.
  Step SeenCan() {
    if (!myCanSeen) {
      myCanSeen = true;
      if (!SendByte(myLink, kNak)) return Broken();
      myRetries = 0;
      return Step::kNext;
    }
    CloseFile();
    SendByte(myLink, kAck);
    FND_RecordError(kCNX_ErrYmodemCancelled);
    return Step::kFailed;
  }

  // Appends the CRC big-endian and keeps the frame length for resends; the block number advances
  // when the block is sent, because a NAK resends the stored frame as it is.
  Step SendBlock(uint32_t dataSize, uint8_t nextNumber) {
    uint16_t crc = CNX_Crc16(myBlock + 3, dataSize);
    myBlock[3 + dataSize] = uint8_t(crc >> 8);
    myBlock[4 + dataSize] = uint8_t(crc);
    myBlockLength = dataSize + kFrameExtra;
    if (!CNX_TerminalWrite(myLink, myBlock, myBlockLength)) return Broken();
    myBlockNumber = nextNumber;
    myState = 3;
    return Step::kNext;
  }

  void CloseFile() {
    if (myFile != nullptr) FND_OsFileClose(myFile);
    myFile = nullptr;
  }

  Step Fail(uint32_t code, bool cancelPeer) {
    CloseFile();
    if (cancelPeer) SendCancel(myLink);
    FND_RecordError(code);
    return Step::kFailed;
  }

  Step Broken() {
    CloseFile();
    return Step::kFailed;
  }

  CNX_Link& myLink;
  const char16_t* myFolder;
  const char* myFileName;
  int myState;
  uint8_t myRetries = 0;
  // Number for the next data block, wrapping at 256.
  uint8_t myBlockNumber = 0;
  // Whether the current file's block 0 has been acked; this decides whether a 'C' leads to a
  // header or to data.
  bool myHeaderAcked = false;
  bool myCanSeen = false;
  // Files whose EOT was acked; at 1 Header builds the empty closing block.
  int myFilesDone = 0;
  uint32_t myRemaining = 0;
  FND_OsFile* myFile = nullptr;
  char16_t myPath[kPathSize] = {};
  uint8_t myBlock[kDataBlockSize + kFrameExtra] = {};
  // Length of the frame last sent, kept for resends on NAK.
  uint32_t myBlockLength = 0;
};

}  // namespace

// Polynomial 0x1021, initial value 0, most significant bit first and no final XOR, run over the
// data bytes only on both sides.
uint16_t CNX_Crc16(const uint8_t* bytes, uint32_t n) {
  uint16_t crc = 0;
  for (uint32_t i = 0; i < n; ++i) {
    crc = uint16_t(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Accepts only a bare name that cannot leave the local folder or open a device: non-empty, shorter
// than a path, not "." or "..", with no control bytes and no characters reserved on Windows.
bool CNX_IsPlainFileName(const char* name) {
  size_t n = name != nullptr ? std::strlen(name) : 0;
  if (n == 0 || n >= kPathSize) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  // Windows drops a trailing dot or space, so "a." would be written as "a".
  if (name[n - 1] == '.' || name[n - 1] == ' ') return false;
  return !IsDeviceName(name);
}

// The name is checked before any byte is sent or read.
bool CNX_YmodemReceive(CNX_Link& link, const char16_t* localFolder, const char* expectedName) {
  if (!CNX_IsPlainFileName(expectedName)) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL, expectedName);
    return false;
  }
  Receiver receiver(link, localFolder, expectedName);
  return receiver.Run();
}

bool CNX_YmodemSend(CNX_Link& link, const char16_t* localFolder, const char* fileName, bool requested) {
  if (!CNX_IsPlainFileName(fileName)) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL, fileName);
    return false;
  }
  Sender sender(link, localFolder, fileName, requested);
  return sender.Run();
}

// An explicit folder must exist and be a folder; an empty or null folder means the current one.
bool CNX_FetchFiles(CNX_Link& link, const char16_t* localFolder, const char* name) {
  if (localFolder != nullptr && localFolder[0] != 0) {
    bool isFolder = false;
    if (!FND_OsPathExists(localFolder, &isFolder) || !isFolder) {
      FND_RecordError(PLT_LOC_ERR_NOT_FOUND, localFolder);
      return false;
    }
  }
  // Checked before the gateway is asked, so a refused name leaves the line idle.
  if (!CNX_IsPlainFileName(name)) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL, name);
    return false;
  }
  char command[kCommandSize];
  if (!FND_FormatBounded(command, sizeof command, "sb %hs\r", name)) return false;
  if (!CNX_TerminalWrite(link, command, uint32_t(std::strlen(command)))) return false;
  // A budget of 500 is fifty passes of 100 ms of quiet line, about 5 s, for the gateway's wait
  // text.
  if (!CNX_WaitFor(link, 500, "", kCNX_WaitingForHost)) return false;
  // The receiver begins with its own 'C', so nothing read behind the prompt is needed.
  return CNX_YmodemReceive(link, localFolder, name);
}

bool CNX_SendConfiguration(CNX_Link& link, const char16_t* localFolder) {
  char command[kCommandSize];
  if (!FND_FormatBounded(command, sizeof command, "config\r")) return false;
  if (!CNX_TerminalWrite(link, command, uint32_t(std::strlen(command)))) return false;
  // The gateway asks with 'C' as soon as it is ready, usually within the read
  // that brings its prompt; that request must not be lost with the screen.
  char rest[64];
  uint32_t restLength = 0;
  if (!CNX_WaitForRest(link, 500, "", kCNX_WaitingForHost, rest, sizeof rest, &restLength)) return false;
  // If the 'C' arrived behind the prompt, the sender starts with the header instead of waiting for
  // another request.
  bool requested = std::memchr(rest, kCrcRequest, restLength) != nullptr;
  return CNX_YmodemSend(link, localFolder, kConfigurationName, requested);
}

// Joins folder and name with a backslash, or uses the name alone; returns false when the result
// and its terminating zero would not fit in kPathSize.
bool CNX_LocalFilePath(const char16_t* folder, const char* name, char16_t* out) {
  int n = folder == nullptr || folder[0] == 0 ? FND_Format(out, kPathSize, u"%hs", name)
                                              : FND_Format(out, kPathSize, u"%ls\\%hs", folder, name);
  return n >= 0 && size_t(n) < kPathSize;
}
