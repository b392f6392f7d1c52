/*
 * Encodes two float channels with LAME block by block into a ".part" file, then goes back to
 * overwrite the first frame with the finished tag and renames the file to its target. Encoder and
 * file are held by unique_ptrs, so the exceptions thrown on failure still release both.
 */
#include "Mp3Writer.h"

#include <lame/lame.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace synth {

namespace {

struct LameDeleter {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};
// The result of fclose is dropped here, so the success path closes the file itself to see late
// errors.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void writeMp3(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int kbps,
              const std::function<void(double)>& progress) {
    const auto fail = [&](const std::string& what) { throw std::runtime_error("'" + path + "': " + what); };
    if (left.size() != right.size()) fail("channel lengths differ");

    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) fail("cannot start the MP3 encoder");
    lame_set_in_samplerate(lame.get(), 44100);
    lame_set_out_samplerate(lame.get(), 44100);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 1);  // the Info tag carries delay and padding
    lame_set_write_id3tag_automatic(lame.get(), 0);
    // Must follow all the setters, since it checks and applies them together.
    if (lame_init_params(lame.get()) < 0) fail("the MP3 encoder rejected its settings");

    const std::string temp = path + ".part";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temp.c_str(), "wb"));
    if (!file) fail("cannot open '" + temp + "' for writing");

    // 1152 samples is one MPEG-1 Layer III frame, so a block is 16 frames or 18432 samples. The
    // output buffer follows LAME's worst-case rule: 1.25 * 18432 + 7200 = 30240 bytes.
    constexpr int chunk = 1152 * 16;
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * chunk + 7200));
    // Zero bytes is normal: the encoder holds samples back until it can complete a frame.
    const auto put = [&](int bytes) {
        if (bytes < 0) fail("the MP3 encoder failed (" + std::to_string(bytes) + ")");
        if (bytes > 0 && std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
            fail("write error");
    };
    const size_t total = left.size();
    for (size_t pos = 0; pos < total; pos += chunk) {
        const int n = static_cast<int>(std::min<size_t>(chunk, total - pos));
        put(lame_encode_buffer_ieee_float(lame.get(), left.data() + pos, right.data() + pos, n, out.data(),
                                          static_cast<int>(out.size())));
        if ((pos / chunk) % 32 == 0) progress(static_cast<double>(pos) / static_cast<double>(total));
    }
    put(lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size())));

    // The encoder reserved the first frame for the tag; now that the stream is complete, fill it.
    std::vector<unsigned char> tag(8192);
    // A result above the buffer size is the size needed, with nothing copied.
    const size_t tagBytes = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagBytes == 0 || tagBytes > tag.size()) fail("the MP3 encoder produced no Info tag");
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fwrite(tag.data(), 1, tagBytes, file.get()) != tagBytes)
        fail("write error");
    // release() stops the deleter from closing the file a second time.
    if (std::fclose(file.release()) != 0) fail("write error");
    if (std::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename '" + temp + "'");
    progress(1.0);
}

}  // namespace synth
