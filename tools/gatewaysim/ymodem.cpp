/*
 * Runs the gateway's side of YMODEM batch transfers over a Line: sending files as 1024-byte CRC
 * blocks and receiving one file into a target path. SendFiles takes each file through Sender. It
 * waits for the host's 'C', sends block 0 with name and size, waits for a second 'C', sends the
 * data blocks and the EOT, and finally sends an empty header that ends the batch. ReceiveFile is
 * one loop driven by each byte it reads, with flags telling whether a header or a data block comes
 * next and whether the current file is the one being stored. Both hold a TransferScope for their
 * whole run and inject the CAN and NAK faults at the block index the Faults name.
 */
#include "ymodem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace gatewaysim {

namespace fs = std::filesystem;

namespace {

// Protocol bytes: STX starts a 1024-byte block, SOH a 128-byte one, and 'C' asks for a transfer in
// CRC mode.
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 'C';
// Fill for the unused tail of a data block; ReceiveFile requires it after the file's last byte.
constexpr uint8_t kPad = 0x1A;

// A block or EOT goes out at most kRetries + 1 = 11 times before the gateway sends two CANs.
constexpr int kRetries = 10;
constexpr int kAnswerMs = 10000;
// The first request may come this late; ReceiveFile covers it with 60000 / 3000 = 20 repeated
// 'C's.
constexpr int kFirstRequestMs = 60000;
constexpr int kBlockGapMs = 1000;
// A receiver repeats its 'C' at this pace until the sender starts.
constexpr int kRequestRepeatMs = 3000;

// Marks the line as in transfer for its lifetime, so every return path clears the mark again.
class TransferScope {
 public:
  explicit TransferScope(Line& line) : myLine(line) { myLine.SetInTransfer(true); }
  ~TransferScope() { myLine.SetInTransfer(false); }

 private:
  Line& myLine;
};

void SendByte(Line& line, uint8_t c) { line.Send(&c, 1); }

// The count is capped at two: one CAN is noise to the host, two cancel the transfer.
void SendCancel(Line& line, int count) {
  const uint8_t cancel[2] = {kCan, kCan};
  line.Send(cancel, size_t(std::min(count, 2)));
}

TransferResult Failed(std::string message) {
  TransferResult result;
  result.myMessage = std::move(message);
  return result;
}

// Frames a block as start byte, number, complement, data padded with fill to size bytes, and the
// CRC of the padded payload with its high byte first. Block 3 of 1024 bytes starts 02 03 FC and is
// 3 + 1024 + 2 = 1029 bytes long.
std::vector<uint8_t> MakeBlock(uint8_t number, const uint8_t* data, size_t n, size_t size, uint8_t fill) {
  std::vector<uint8_t> block{size == 1024 ? kStx : kSoh, number, uint8_t(~number)};
  block.insert(block.end(), data, data + n);
  block.resize(3 + size, fill);
  uint16_t crc = Crc16(block.data() + 3, size);
  block.push_back(uint8_t(crc >> 8));
  block.push_back(uint8_t(crc));
  return block;
}

enum class Wait { kGot, kTimeout, kCancelled, kStopped };

// Waits for the host's 'C'. Other bytes are noise, except two CANs.
Wait AwaitRequest(Line& line, int timeoutMs) {
  // One deadline covers the whole wait, so noise bytes do not extend it; each read gets only the
  // time left, clamped at zero.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool sawCan = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int c = line.ReadByte(int(std::max<long long>(0, left.count())));
    if (c == kStopped) return Wait::kStopped;
    if (c == kTimeout) return Wait::kTimeout;
    if (c == kCrcRequest) return Wait::kGot;
    if (c == kCan && sawCan) return Wait::kCancelled;
    // Only two CANs in a row cancel; any other byte in between resets the count.
    sawCan = c == kCan;
  }
}

// kResend covers a timeout, a NAK and a repeated 'C'; all three make the sender repeat the same
// block.
enum class Answer { kAck, kResend, kCancelled, kStopped };

Answer AwaitAnswer(Line& line) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  bool sawCan = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int c = line.ReadByte(int(std::max<long long>(0, left.count())));
    if (c == kStopped) return Answer::kStopped;
    if (c == kTimeout || c == kNak || c == kCrcRequest) return Answer::kResend;
    if (c == kAck) return Answer::kAck;
    if (c == kCan && sawCan) return Answer::kCancelled;
    sawCan = c == kCan;
  }
}

// The gateway's side of a send; the first failure is kept for the terminal.
class Sender {
 public:
  Sender(Line& line, const Faults& faults) : myLine(line), myFaults(faults) {}

  // Called before each file's header, so the CAN fault can fire once in every file.
  void StartFile() { myCanSent = false; }
  const TransferResult& Failure() const { return myFailure; }

  bool AwaitRequest(int timeoutMs) {
    switch (gatewaysim::AwaitRequest(myLine, timeoutMs)) {
      case Wait::kGot: return true;
      case Wait::kTimeout: return Fail("Timeout: the host did not ask for the transfer");
      case Wait::kCancelled: return Fail("Transfer cancelled by the host");
      case Wait::kStopped: break;
    }
    return Fail("Stopped");
  }

  // Sends a block until it is acknowledged; index is its place in the file (0: header, -1: none).
  bool SendBlock(const std::vector<uint8_t>& block, int index) {
    // Attempt 0 is the first send, so the loop allows kRetries resends.
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
      // The CAN fault fires before the matching block is sent; after a single CAN the block is
      // still sent, and the host has to cope with both.
      if (!myCanSent && myFaults.myCan.Matches(Transfer::kSend, index)) {
        myCanSent = true;
        myLine.Note("fault: CAN x" + std::to_string(myFaults.myCan.myCount) + " instead of block " + std::to_string(index));
        SendCancel(myLine, myFaults.myCan.myCount);
        if (myFaults.myCan.myCount >= 2) return Fail("Transfer cancelled by the gateway");
        myLine.ReadByte(kBlockGapMs);  // the host's answer to a lone CAN
      }
      if (attempt > 0) myLine.Note("resending block " + std::to_string(index));
      myLine.Send(block.data(), block.size());
      bool resend = false;
      // False only on a cancel or stop; a resend request sets resend and repeats the loop.
      if (!Acknowledged(&resend)) return false;
      if (!resend) return true;
    }
    SendCancel(myLine, 2);
    return Fail("Transfer failed: too many retries");
  }

  // Repeats the EOT until it is acknowledged; a receiver that NAKs the first EOT, as ReceiveFile
  // does, uses up one attempt.
  bool SendEnd() {
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
      SendByte(myLine, kEot);
      bool resend = false;
      if (!Acknowledged(&resend)) return false;
      if (!resend) return true;
    }
    SendCancel(myLine, 2);
    return Fail("Transfer failed: end of file not acknowledged");
  }

 private:
  // True with *resend untouched on an ACK and set on a resend request; false, with the failure
  // recorded, on a cancel or stop.
  bool Acknowledged(bool* resend) {
    switch (AwaitAnswer(myLine)) {
      case Answer::kAck: return true;
      case Answer::kResend: *resend = true; return true;
      case Answer::kCancelled: return Fail("Transfer cancelled by the host");
      case Answer::kStopped: break;
    }
    return Fail("Stopped");
  }

  // Records the message and returns false, so each failing path is a single return statement.
  bool Fail(std::string message) {
    myFailure.myMessage = std::move(message);
    return false;
  }

  Line& myLine;
  const Faults& myFaults;
  bool myCanSent = false;
  TransferResult myFailure;
};

}  // namespace

// Each byte is xor-ed into the high byte, followed by eight shifts that xor in 0x1021 whenever a
// one leaves the top bit. An empty buffer gives 0.
uint16_t Crc16(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc = uint16_t(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

TransferResult SendFiles(Line& line, const std::vector<fs::path>& files, const Faults& faults) {
  TransferScope scope(line);
  Sender sender(line, faults);
  TransferResult result;
  bool first = true;
  for (const fs::path& path : files) {
    // Only the first file may wait a full minute for the host to start.
    if (!sender.AwaitRequest(first ? kFirstRequestMs : kAnswerMs)) return sender.Failure();
    first = false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unreadable-file fault matches by file name alone and fails like a real read error, with
    // two CANs.
    const bool unreadable = !faults.myUnreadableFile.empty() && path.filename() == faults.myUnreadableFile;
    if (unreadable) line.Note("fault: " + path.filename().string() + " cannot be read");
    // A read that stopped before the end of the file counts as failed; reaching the end normally
    // sets eof and passes.
    if (unreadable || (!in.good() && !in.eof())) {
      SendCancel(line, 2);
      return Failed("Cannot read " + path.filename().string());
    }
    // Block 0 carries the name, a NUL, the decimal size and, when the time can be read, a space
    // and the time in octal.
    std::string header = path.filename().string();
    header += '\0';
    header += std::to_string(content.size());
    // The modification time (octal) as lrzsz sends it; the tool reads only the size before it.
    std::error_code ec;
    auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(path, ec));
    char mtime[32];
    std::snprintf(mtime, sizeof mtime, " %llo",
                  (unsigned long long)std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count());
    // When last_write_time fails, the header ends after the size.
    if (!ec) header += mtime;
    line.Note("sending " + path.filename().string() + ", " + std::to_string(content.size()) + " bytes");
    sender.StartFile();
    if (!sender.SendBlock(MakeBlock(0, reinterpret_cast<const uint8_t*>(header.data()), header.size(), 128, 0), 0))
      return sender.Failure();
    // The host acknowledges the header and asks again with 'C' before the data.
    if (!sender.AwaitRequest(kAnswerMs)) return sender.Failure();
    // Block numbers wrap through uint8_t after 255, while index keeps counting for the faults and
    // the notes.
    int index = 1;
    // A 2500-byte file goes as two full blocks and a third holding 452 bytes plus 572 bytes of
    // 0x1A; an empty file sends no data block, only the EOT.
    for (size_t done = 0; done < content.size(); done += 1024, ++index) {
      size_t n = std::min<size_t>(1024, content.size() - done);
      if (!sender.SendBlock(MakeBlock(uint8_t(index), content.data() + done, n, 1024, 0x1A), index))
        return sender.Failure();
    }
    if (!sender.SendEnd()) return sender.Failure();
    result.myBytes += content.size();
  }
  // The batch ends with an empty header; a host that never asks for it still has every file.
  if (sender.AwaitRequest(kAnswerMs)) {
    uint8_t none = 0;
    // An all-zero 128-byte block 0 tells the host that no more files follow.
    if (!sender.SendBlock(MakeBlock(0, &none, 0, 128, 0), -1)) return sender.Failure();
  } else {
    line.Note("no request for the batch end");
  }
  result.myOk = true;
  result.myMessage = "Sent " + std::to_string(files.size()) + " file(s), " + std::to_string(result.myBytes) + " bytes";
  return result;
}

TransferResult ReceiveFile(Line& line, const fs::path& target, const Faults& faults) {
  TransferScope scope(line);
  const std::string wantedName = target.filename().string();
  std::vector<uint8_t> data;
  // header: block 0 comes next; keep: the current file is the one stored; committed: target has
  // already been written.
  bool header = true;
  bool keep = false;
  bool committed = false;
  uint64_t remaining = 0;
  // Wire number of the next block; index is the same count without the wrap.
  uint8_t expected = 0;
  int index = 0;
  // requests counts the 'C's sent before any block arrived; errors counts consecutive failures;
  // naksSent counts the NAK faults used in this file.
  int requests = 0;
  int errors = 0;
  int naksSent = 0;
  bool canSent = false;
  bool sawEot = false;
  bool sawCan = false;
  // Room for the number, its complement, up to 1024 payload bytes and two CRC bytes.
  std::vector<uint8_t> block(1024 + 4);

  // Once a file is stored the result stays ok even if the batch fails later, and the message
  // carries the stored size with the reason in brackets, e.g. "Received 300 bytes (Transfer
  // cancelled by the host)".
  auto finish = [&](bool ok, std::string message) {
    TransferResult result;
    result.myOk = ok || committed;
    result.myMessage = result.myOk && !ok ? "Received " + std::to_string(data.size()) + " bytes (" + message + ")"
                                          : std::move(message);
    result.myBytes = data.size();
    return result;
  };
  auto fail = [&](std::string message) {
    SendCancel(line, 2);
    return finish(false, std::move(message));
  };
  // The file is not what the command receives: stop the sender, keep what the gateway had.
  auto refuse = [&](const std::string& reason) {
    line.Note("refused: " + reason);
    SendCancel(line, 2);
    return finish(false, "Configuration refused: " + reason);
  };

  // Ready as soon as it says so: the first request follows the prompt text at once.
  SendByte(line, kCrcRequest);
  for (;;) {
    // Waits 3 s between requests for a header and 5 s for data.
    int c = line.ReadByte(header ? kRequestRepeatMs : 5000);
    if (c == kStopped) return finish(false, "Stopped");
    if (c == kTimeout) {
      // Until anything arrives, a timeout only repeats the 'C', at most 20 times; later timeouts
      // count as errors.
      if (header && index == 0 && !keep && !committed) {
        if (++requests >= kFirstRequestMs / kRequestRepeatMs) return fail("Timeout: no file received");
        SendByte(line, kCrcRequest);
        continue;
      }
      if (++errors > kRetries) return fail("Transfer failed: too many retries");
      // A header or the first data block is asked for with 'C', any other block with NAK.
      SendByte(line, header || index == 1 ? kCrcRequest : kNak);
      continue;
    }
    if (c == kSoh || c == kStx) {
      size_t size = c == kStx ? 1024 : 128;
      size_t got = line.ReadBlock(block.data(), size + 4, kBlockGapMs);
      sawEot = sawCan = false;
      // Read before the length check, but used only after got shows that the whole block arrived.
      uint16_t crc = uint16_t(block[size + 2] << 8 | block[size + 3]);
      if (got < size + 4 || block[0] != uint8_t(~block[1]) || Crc16(block.data() + 2, size) != crc) {
        line.Note(got < size + 4 ? "short block" : "bad block");
        if (++errors > kRetries) return fail("Transfer failed: too many retries");
        line.Discard(100);
        SendByte(line, kNak);
        continue;
      }
      uint8_t number = block[0];
      if (number != expected) {
        // A repeat of the previous data block means the host missed the ACK; it is acknowledged
        // again and not stored twice.
        if (!header && number == uint8_t(expected - 1)) {
          line.Note("repeated block " + std::to_string(index - 1));
          SendByte(line, kAck);
          continue;
        }
        return fail("Transfer failed: block out of sequence");
      }
      line.Note("received block " + std::to_string(index) + ", " + std::to_string(size) + " bytes");
      if (!canSent && faults.myCan.Matches(Transfer::kReceive, index)) {
        canSent = true;
        line.Note("fault: CAN x" + std::to_string(faults.myCan.myCount) + " for block " + std::to_string(index));
        SendCancel(line, faults.myCan.myCount);
        if (faults.myCan.myCount >= 2) return finish(false, "Transfer cancelled by the gateway");
        line.ReadByte(kBlockGapMs);  // the host's answer to a lone CAN
      }
      // The NAK fault rejects matching blocks up to myCount times in each file, so the host must
      // resend them.
      if (naksSent < faults.myNak.myCount && faults.myNak.Matches(Transfer::kReceive, index)) {
        ++naksSent;
        line.Note("fault: NAK for block " + std::to_string(index));
        SendByte(line, kNak);
        continue;
      }
      // A good block clears the count, so kRetries limits only consecutive errors.
      errors = 0;
      const uint8_t* payload = block.data() + 2;
      if (header) {
        // A header with an empty name ends the batch, and it succeeds only if a file was stored.
        if (payload[0] == 0) {
          SendByte(line, kAck);
          return committed ? finish(true, "Received " + std::to_string(data.size()) + " bytes")
                           : finish(false, "No file received");
        }
        // Only the first file of a batch is taken: its name and size in block 0 must be right.
        keep = !committed;
        size_t nameEnd = std::find(payload, payload + size, 0) - payload;
        std::string name(reinterpret_cast<const char*>(payload), nameEnd);
        std::string sizeText;
        // The size is the run of digits after the name's NUL; a stored file needs 1 to 12 of them.
        for (size_t i = nameEnd + 1; i < size && payload[i] >= '0' && payload[i] <= '9'; ++i) sizeText += char(payload[i]);
        line.Note("header " + name + (sizeText.empty() ? ", no size" : ", " + sizeText + " bytes"));
        if (keep && name != wantedName) return refuse("file name " + name + ", expected " + wantedName);
        if (keep && (sizeText.empty() || sizeText.size() > 12)) return refuse("no file size in block 0");
        remaining = sizeText.empty() ? 0 : std::strtoull(sizeText.c_str(), nullptr, 10);
        if (keep) data.clear();
        SendByte(line, kAck);
        // The 'C' after the ACK asks for the first data block: the second request SendFiles waits
        // for.
        SendByte(line, kCrcRequest);
        header = false;
        expected = 1;
        index = 1;
      } else {
        if (keep) {
          // The file ends where block 0 said; the rest of its last block is 0x1A.
          if (remaining == 0) return refuse("block " + std::to_string(index) + " lies beyond the file's size");
          size_t n = size_t(std::min<uint64_t>(remaining, size));
          if (std::any_of(payload + n, payload + size, [](uint8_t b) { return b != kPad; }))
            return refuse("block " + std::to_string(index) + " is not padded with 0x1A");
          data.insert(data.end(), payload, payload + n);
          remaining -= n;
        }
        SendByte(line, kAck);
        ++expected;
        ++index;
      }
      continue;
    }
    if (c == kEot) {
      if (header) {
        SendByte(line, kAck);  // our ACK of an end was lost and the host repeats it
        continue;
      }
      if (keep && remaining > 0) return refuse(std::to_string(remaining) + " bytes short of the size in block 0");
      // The first EOT of a file is NAKed; only the second one is acknowledged and ends the file.
      if (!sawEot) {
        sawEot = true;
        SendByte(line, kNak);
        continue;
      }
      SendByte(line, kAck);
      if (keep) {
        // The store fault flips the lowest bit of the last byte, so the stored file differs from
        // the sent one in a single bit.
        if (faults.myStoreAltered && !data.empty()) {
          data.back() ^= 0x01;
          line.Note("fault: stored with its last byte changed");
        }
        // Written beside target and renamed over it, so a failed write leaves target as it was.
        fs::path part = target;
        part += ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        out.close();
        std::error_code ec;
        if (!out || (fs::rename(part, target, ec), ec)) {
          fs::remove(part, ec);
          return fail("Cannot store " + target.filename().string());
        }
        committed = true;
        keep = false;
      }
      // Ready for the next header of the batch; the fault counters restart so the faults can fire
      // again in a later file.
      header = true;
      expected = 0;
      index = 0;
      sawEot = false;
      naksSent = 0;
      canSent = false;
      SendByte(line, kCrcRequest);
      continue;
    }
    // A lone CAN is remembered; any block or other byte in between forgets it.
    if (c == kCan) {
      if (sawCan) return finish(false, "Transfer cancelled by the host");
      sawCan = true;
      continue;
    }
    // Anything else, ESC included, is line noise to YMODEM.
    sawCan = false;
  }
}

}  // namespace gatewaysim
