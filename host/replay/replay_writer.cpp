#include "host/replay/replay_writer.h"

#include <cstring>

namespace host {

namespace {

// Whole lines are buffered up to this much (about twenty frames) before a write.
constexpr std::size_t kFlushAt = 64 * 1024;

}  // namespace

ReplayWriter::~ReplayWriter() {
  if (zlib_) deflateEnd(zlib_.get());
}

bool ReplayWriter::open(const std::filesystem::path& file) {
  gzip_ = file.extension() == ".gz";
  if (!file_.open(file)) return false;
  buffer_.reserve(kFlushAt + 8192);
  if (gzip_) {
    zlib_ = std::make_unique<z_stream>();
    // 15 + 16: a gzip stream with the largest window.
    if (deflateInit2(zlib_.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      zlib_.reset();
      file_.remove();
      error_ = "cannot write " + file.string() + ": cannot compress it";
      return false;
    }
    compressed_.resize(kFlushAt);
  }
  return true;
}

void ReplayWriter::header(const ReplayHeader& header) {
  AppendHeaderLine(buffer_, header);
  // The header reaches the file at once, and then the file its name.
  if (flush(Z_SYNC_FLUSH)) static_cast<void>(place_ ? place_() : file_.place());
}

void ReplayWriter::frame(const FrameLine& frame) {
  AppendFrameLine(buffer_, frame);
  lineDone();
}

void ReplayWriter::end(const EndLine& end) {
  AppendEndLine(buffer_, end);
  lineDone();
}

void ReplayWriter::lineDone() {
  if (buffer_.size() >= kFlushAt) flush(Z_SYNC_FLUSH);
}

bool ReplayWriter::flush(int zlibFlush) {
  if (failed()) {
    buffer_.clear();
    return false;
  }
  std::size_t written = 0;
  bool ok = true;
  if (!gzip_) {
    ok = file_.write(buffer_, written);
    if (!ok && file_.seekable()) {
      // Keep what ends with a line end of what reached the file.
      const std::size_t lf = std::string_view(buffer_.data(), written).rfind('\n');
      static_cast<void>(file_.truncate(whole_ + (lf == std::string_view::npos ? 0 : lf + 1)));
    }
  } else {
    // A sync flush ends every buffer on a byte boundary that a reader can decompress up to.
    z_stream& z = *zlib_;
    z.next_in = reinterpret_cast<Bytef*>(buffer_.data());
    z.avail_in = static_cast<uInt>(buffer_.size());
    do {
      z.next_out = compressed_.data();
      z.avail_out = static_cast<uInt>(compressed_.size());
      if (deflate(&z, zlibFlush) == Z_STREAM_ERROR) break;  // only for a broken stream
      const std::size_t have = compressed_.size() - z.avail_out;
      ok = file_.write({reinterpret_cast<const char*>(compressed_.data()), have}, written);
    } while (ok && z.avail_out == 0);
    if (!ok && file_.seekable()) static_cast<void>(file_.truncate(whole_));
  }
  buffer_.clear();
  if (ok) whole_ = file_.size();
  return ok;
}

bool ReplayWriter::finish() {
  if (!file_.isOpen()) return !failed();
  flush(Z_FINISH);
  if (!file_.placed() && !failed()) file_.place();
  return file_.placed() && file_.close() && !failed();
}

}  // namespace host
