#include "platform/graphics/damagedjpeg.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, whose configuration says which messages there are.
#include <jerror.h>

#include "platform/graphics/toolkit.hpp"

namespace hg {

namespace {

// Coded bits of ones put before the marker that ends each Huffman-coded scan's or restart
// interval's coded data, as kFiller bytes FF 00 (a coded FF each). The decoder should find them
// unread and discard them with a warning that counts them. A decoder that needs more data than
// the interval holds reads into them, where no Huffman code is all ones (that is why writers
// pad the last byte with ones): it reports a bad code, or finds fewer bytes unread. One that
// needs fewer leaves data before them, which it counts too.
// Arithmetic-coded data get none: their writer leaves out the zero bytes that end them, which
// the decoder supplies itself once it meets the marker (thousands on a flat page), so running
// past their end is no damage and a filler would be read as data. Only data left unread tell.
constexpr unsigned kFiller = 64;
// The decoder may have read up to 8 coded bytes (16 of these) ahead of what it decoded, which
// it does not count at a scan's end (it does before a restart marker).
constexpr unsigned kReadAhead = 16;
// Stray bytes a whole file may carry after its coded data: some cameras write one or two
// before the end-of-image marker.
constexpr unsigned kStray = 2;

// The file's bytes as the decoder is given them: each segment and each scan's coded data as
// they are, with the filler before every marker that ends coded data, and without the bytes
// between segments that belong to none (the decoder steps over them; whole files carry them).
// Reading stops at the end-of-image marker; a file that ends before it ends with one.
class Source {
 public:
  explicit Source(std::streambuf& in) : in_(in), input_(kChunk) {
    manager_.self = this;
    jpeg_source_mgr& mgr = manager_.mgr;
    mgr.init_source = [](j_decompress_ptr) {};
    mgr.fill_input_buffer = [](j_decompress_ptr d) -> boolean { return of(d).fill(), TRUE; };
    mgr.skip_input_data = [](j_decompress_ptr d, long n) { of(d).skip(n); };
    mgr.resync_to_restart = jpeg_resync_to_restart;
    mgr.term_source = [](j_decompress_ptr) {};
    mgr.next_input_byte = nullptr;
    mgr.bytes_in_buffer = 0;
  }
  jpeg_source_mgr* manager() { return &manager_.mgr; }
  // Markers that ended Huffman-coded data so far, and whether the file ended before its last
  // marker.
  unsigned coded_ends() const { return coded_ends_; }
  bool ran_out() const { return ran_out_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  enum class State { Between, Marker, Length, Length2, Segment, Coded, CodedFF, End };

  // What the decoder is given: its source manager, which leads to this source.
  struct Manager {
    jpeg_source_mgr mgr;
    Source* self;
  };
  static Source& of(j_decompress_ptr d) { return *reinterpret_cast<Manager*>(d->src)->self; }

  void fill() {
    output_.clear();
    while (output_.empty() && state_ != State::End) {
      const std::streamsize n = in_.sgetn(reinterpret_cast<char*>(input_.data()),
                                          static_cast<std::streamsize>(input_.size()));
      if (n <= 0) {
        ran_out_ = true;
        marker(0xD9);
        break;
      }
      walk(input_.data(), input_.data() + n);
    }
    if (output_.empty()) output_ = {0xFF, 0xD9};  // asked for more after the end: an end again
    manager_.mgr.next_input_byte = output_.data();
    manager_.mgr.bytes_in_buffer = output_.size();
  }

  void skip(long n) {
    jpeg_source_mgr& mgr = manager_.mgr;
    while (n > 0) {
      if (mgr.bytes_in_buffer == 0) fill();
      const auto step = std::min(static_cast<std::size_t>(n), mgr.bytes_in_buffer);
      mgr.next_input_byte += step;
      mgr.bytes_in_buffer -= step;
      n -= static_cast<long>(step);
    }
  }

  void put(const JOCTET* from, const JOCTET* to) { output_.insert(output_.end(), from, to); }

  // A marker's code, once its FF and any fill bytes are read.
  void marker(int code) {
    output_.push_back(0xFF);
    output_.push_back(static_cast<JOCTET>(code));
    const bool restart = code >= 0xD0 && code <= 0xD7;
    if (code == 0xD9)
      state_ = State::End;
    else if (restart && state_ == State::CodedFF)
      state_ = State::Coded;
    else if (restart || code == 0x01 || code == 0xD8)  // markers without a length
      state_ = State::Between;
    else
      code_ = code, state_ = State::Length;
    if (is_arithmetic_frame(code)) arithmetic_ = true;
  }

  // Start-of-frame markers of arithmetic-coded pictures: sequential, progressive, lossless and
  // their differential forms (C8 is reserved, CC defines conditioning tables).
  static bool is_arithmetic_frame(int code) {
    return (code >= 0xC9 && code <= 0xCB) || (code >= 0xCD && code <= 0xCF);
  }

  void walk(const JOCTET* p, const JOCTET* end) {
    while (p < end && state_ != State::End) {
      switch (state_) {
        case State::Between:
          if (*p++ == 0xFF) state_ = State::Marker;
          break;
        case State::Marker: {
          const int c = *p++;
          if (c == 0x00)
            state_ = State::Between;  // no marker: a stray FF
          else if (c != 0xFF)
            marker(c);
          break;
        }
        case State::Length:
          output_.push_back(*p);
          left_ = std::uint32_t(*p++) << 8;
          state_ = State::Length2;
          break;
        case State::Length2:
          output_.push_back(*p);
          left_ |= *p++;
          left_ = left_ >= 2 ? left_ - 2 : 0;  // below 2: the decoder refuses it
          state_ = State::Segment;
          break;
        case State::Segment: {
          const auto n = std::min<std::size_t>(left_, static_cast<std::size_t>(end - p));
          put(p, p + n);
          p += n;
          left_ -= static_cast<std::uint32_t>(n);
          if (left_ == 0) state_ = code_ == 0xDA ? State::Coded : State::Between;
          break;
        }
        case State::Coded: {
          const auto* ff = static_cast<const JOCTET*>(std::memchr(p, 0xFF, end - p));
          put(p, ff ? ff : end);
          if (!ff) return;
          p = ff + 1;
          state_ = State::CodedFF;
          break;
        }
        case State::CodedFF: {
          const int c = *p++;
          if (c == 0x00) {  // a coded FF
            output_.push_back(0xFF);
            output_.push_back(0x00);
            state_ = State::Coded;
          } else if (c != 0xFF) {
            if (!arithmetic_) {
              for (unsigned k = 0; k < kFiller; k += 2) {
                output_.push_back(0xFF);
                output_.push_back(0x00);
              }
              ++coded_ends_;
            }
            marker(c);
          }
          break;
        }
        case State::End:
          break;
      }
    }
  }

  Manager manager_;
  std::streambuf& in_;
  std::vector<JOCTET> input_, output_;
  State state_ = State::Between;
  int code_ = 0;
  std::uint32_t left_ = 0;
  unsigned coded_ends_ = 0;
  bool arithmetic_ = false;
  bool ran_out_ = false;
};

// The decoder's reports: the first that tells of damage, and the coded data found whole. The
// decoder's client data lead to it.
struct Report {
  jpeg_error_mgr mgr;
  std::jmp_buf stop;
  std::string why;
  unsigned whole_ends = 0;
};

Report& report_of(j_common_ptr d) {
  return *static_cast<Report*>(d->client_data);
}

std::string message_of(j_common_ptr d) {
  char text[JMSG_LENGTH_MAX] = {};
  d->err->format_message(d, text);
  return text;
}

// Warnings that data are missing or invalid; the others (an unknown Adobe transform or JFIF
// version, a bad ICC profile) whole files of some writers carry.
bool is_damage(int code) {
  switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void on_message(j_common_ptr d, int level) {
  Report& r = report_of(d);
  if (level >= 0 || !r.why.empty()) return;  // traces, or damage already found
  if (d->err->msg_code != JWRN_EXTRANEOUS_DATA) {
    if (is_damage(d->err->msg_code)) r.why = message_of(d);
    return;
  }
  // Bytes before a marker: between segments they were left out, so these end coded data.
  const auto unread = static_cast<unsigned>(d->err->msg_parm.i[0]);
  const auto past = [](unsigned n) {
    return "a scan's coded data go on " + std::to_string(n) + " bytes past its picture";
  };
  if (reinterpret_cast<j_decompress_ptr>(d)->arith_code) {
    // No filler: every byte unread was left over.
    if (unread > kStray) r.why = past(unread);
  } else if (unread < kFiller - kReadAhead) {
    r.why = "a scan's coded data end before its picture does";
  } else if (unread > kFiller + kStray) {
    r.why = past(unread - kFiller);
  } else {
    ++r.whole_ends;
  }
}

[[noreturn]] void on_error(j_common_ptr d) {
  Report& r = report_of(d);
  if (r.why.empty()) r.why = message_of(d);
  std::longjmp(r.stop, 1);
}

constexpr const char* kZeroStep = "a quantisation table holds a step of 0";

// Whether a quantisation table defined so far holds a zero: no writer writes one (a
// step of 0 is none; the library's writer makes every step at least 1), the decoder takes it
// without a word and multiplies coefficients by it. Zeros written over a table's segment leave
// it so, and the picture reads with its colours wrong.
bool zero_step(const jpeg_decompress_struct& d) {
  for (const JQUANT_TBL* t : d.quant_tbl_ptrs)
    if (t && std::find(std::begin(t->quantval), std::end(t->quantval), 0) != std::end(t->quantval))
      return true;
  return false;
}

// Decodes the whole picture at an eighth of its size: false when the decoder stopped on an
// error or the picture is too large to be read. Kept apart from the objects it uses, which the
// jump back leaves as they were.
bool decode(jpeg_decompress_struct& d, Report& r) {
  if (setjmp(r.stop)) return false;
  jpeg_read_header(&d, TRUE);
  if (double(d.image_width) * double(d.image_height) > kMaxPicturePixels) return false;
  if (zero_step(d)) {
    r.why = kZeroStep;
    return false;
  }
  // Every coefficient is still decoded; only the smallest inverse transform runs, on one
  // channel.
  d.scale_num = 1;
  d.scale_denom = 8;
  d.dct_method = JDCT_IFAST;
  d.do_fancy_upsampling = FALSE;
  d.do_block_smoothing = FALSE;
  if (d.jpeg_color_space == JCS_YCbCr) d.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&d);
  JSAMPARRAY row = (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE,
                                          d.output_width * d.output_components, 1);
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, row, 1);
  // Tables defined between the scans of a progressive file count too.
  if (zero_step(d) && r.why.empty()) r.why = kZeroStep;
  jpeg_finish_decompress(&d);
  return true;
}

}  // namespace

std::string jpeg_damage(std::istream& file) {
  std::streambuf* in = file.rdbuf();
  if (!in || in->pubseekpos(0, std::ios_base::in) != std::streampos(0) || in->sbumpc() != 0xFF ||
      in->sbumpc() != 0xD8 || in->pubseekpos(0, std::ios_base::in) != std::streampos(0))
    return "";
  Source source(*in);
  Report report;
  jpeg_decompress_struct d;
  d.err = jpeg_std_error(&report.mgr);
  report.mgr.error_exit = on_error;
  report.mgr.emit_message = on_message;
  jpeg_create_decompress(&d);
  d.client_data = &report;
  d.src = source.manager();
  const bool decoded = decode(d, report);
  jpeg_destroy_decompress(&d);
  if (!report.why.empty()) return report.why;
  if (source.ran_out()) return "the file ends before its end-of-image marker";
  if (decoded && report.whole_ends < source.coded_ends())
    return "a scan's coded data end before its picture does";
  return "";
}

}  // namespace hg
