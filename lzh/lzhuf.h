// LZHUF decoder: LZSS over a 4096-byte ring with an adaptive Huffman code for
// literals and match lengths and a fixed prefix code for the upper six bits
// of match positions. The stream is a bare sequence of codes without header,
// length or end marker: the caller knows how many bytes it unpacks to.
//
// Plain computation over buffers. The caller owns the decoder (LzhDecoder)
// and hands it compressed bytes and room for unpacked ones, either as
// buffers (DecodeToBuf) or as a refill/flush pair (LzhDecodeStream). The
// decoder allocates nothing and keeps no state outside the object.
#pragma once

#include <cstddef>
#include <cstdint>

// The most compressed bytes the decoder takes beyond the last byte whose
// bits it has used. Past the end of the input it supplies at most this many
// zero bytes; a stream that needs more has run out.
constexpr int LzhMaxReadAhead = 8;

enum class LzhStatus {
  NeedsInput,  // every input byte given was taken; call again with more, or with the end marked
  OutputFull,  // the output room is used up; call again with more
  Done,        // the total is produced, from bits the input holds
  RanOut,      // the input ended before the code did: a symbol needed bits past its end
  Damaged,     // the last match runs past the total: its bytes up to the total are produced, the rest dropped
  Stopped,     // LzhDecodeStream only: the continue flag was 0 before the next symbol
};

// What the end of the input means.
enum class LzhInputEnd {
  More,   // more input follows in a later call
  Ends,   // the stream ends here: a symbol that needs bits past it is RanOut
  Zeros,  // the stream ends here and is decoded on with zero bits up to the total (never RanOut)
};

// The caller's sides of LzhDecodeStream, with a context of the caller's own.
struct LzhStreamIo {
  // Copies up to `room` compressed bytes to `buffer`; returns how many, 0
  // at the end of the stream.
  size_t (*refill)(void* context, uint8_t* buffer, size_t room);
  // Takes `size` (1 or more) unpacked bytes, in order.
  void (*flush)(void* context, const uint8_t* bytes, size_t size);
  void* context;
  // What a refill that returns 0 means: Ends or Zeros.
  LzhInputEnd end = LzhInputEnd::Ends;
};

struct LzhResult {
  LzhStatus status;  // Done, RanOut, Damaged or Stopped
  int64_t produced;  // bytes flushed: the total, or fewer
  int64_t used;      // as LzhDecoder::Used
};

// One decoding's state: the adaptive tree with its decode table, the bit
// reader with LzhDecodeStream's input block, and the window (the last 4096
// bytes plus a block of output). About 88 KB; allocate it, do not put it on
// a small stack. It may be reused for one stream after another and holds no
// resource, so it may be dropped at any point.
class LzhDecoder {
 public:
  // Begins the decoding of one stream that unpacks to `total` bytes (none
  // when total <= 0), forgetting any earlier one.
  void Start(int32_t total);

  // Decodes compressed bytes from `src` into `dest` (after Start).
  //   destLen: in, the room at dest; out, the bytes written there.
  //   srcLen:  in, the bytes at src; out, the bytes taken (all of them when
  //            the result is NeedsInput; the decoder keeps what it has taken
  //            but not yet used, at most LzhMaxReadAhead bytes).
  //   end:     whether the bytes at src are the last of the stream.
  // Returns:
  //   NeedsInput - every byte at src was taken (end must be More).
  //   OutputFull - dest is full and more output is ready or to come.
  //   Done, RanOut, Damaged - the decoding is over: every byte it produced
  //            has been written; later calls return the same status.
  // The unpacked bytes are the first `total` bytes of the code stream's
  // output, whatever the calls' buffer sizes.
  LzhStatus DecodeToBuf(uint8_t* dest, size_t& destLen, const uint8_t* src, size_t& srcLen, LzhInputEnd end);

  // Unpacked bytes handed out so far (never more than the total).
  int64_t Produced() const;
  // Compressed bytes whose bits the decoding has used, the last perhaps in
  // part; more than the input held when it RanOut.
  int64_t Used() const;

  // The state's layout lives in lzhuf.cpp; this is its size.
  static constexpr size_t StateBytes = 88 * 1024;

 private:
  friend LzhResult LzhDecodeStream(LzhDecoder&, int32_t, const LzhStreamIo&, const int32_t*);
  alignas(8) unsigned char state_[StateBytes];
};

// Decodes one stream of `total` bytes with `decoder`, pulling compressed
// bytes through io.refill and handing every unpacked byte to io.flush; the
// bytes are flushed before it returns, on every way but an exception. When
// continueFlag is not null the decoding stops (Stopped) before the next
// symbol once *continueFlag is 0: it is read before the first symbol and
// after every refill and flush, the only points where it can change.
// Exceptions from io pass through; the decoder needs no clean-up.
LzhResult LzhDecodeStream(LzhDecoder& decoder, int32_t total, const LzhStreamIo& io,
                          const int32_t* continueFlag = nullptr);
