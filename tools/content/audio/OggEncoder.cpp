// The Ogg Vorbis encoder.
#include "tools/content/audio/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace Content {

namespace {

// Encodes interleaved float samples into a complete Ogg Vorbis stream in memory. Samples go to the
// Vorbis analysis in chunks, its packets go into an Ogg stream, and finished pages are appended to
// the output. The header packets must go in first, and a write of zero samples ends the input.
void appendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool encodeOggVorbis(const std::vector<float>& interleaved, int channels, int sampleRate, float quality,
                     uint32_t serial, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (channels <= 0 || sampleRate <= 0) {
        error = "needs at least one channel and a sample rate";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refuses " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "meridan-content");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // Masked to 31 bits so the int is never negative: 0x80000001 becomes 1.
    ogg_stream_init(&stream, int(serial & 0x7FFFFFFF));

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing forces out pages that are not full, so the audio starts on a fresh page, as Vorbis
    // in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(page, out);

    // A frame is one sample per channel; an incomplete last one is dropped, so 7 stereo values
    // give 3 frames.
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t chunk = 4096;
    size_t at = 0;
    bool endOfStream = false;
    while (!endOfStream) {
        // 10000 frames go in as 4096, 4096, 1808 and then 0, the end mark.
        size_t count = std::min(chunk, frames - at);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = std::clamp(interleaved[(at + i) * size_t(channels) + size_t(c)], -1.0f, 1.0f);
            vorbis_analysis_wrote(&dsp, int(count));
            at += count;
        }
        // One chunk may yield no block or several, so everything ready is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page, out);
                    if (ogg_page_eos(&page))
                        endOfStream = true;
                }
            }
        }
        // If no page carried the end mark after the last write, whatever remains is flushed and
        // the loop still ends.
        if (count == 0 && !endOfStream) {
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage(page, out);
            endOfStream = true;
        }
    }
    // Torn down in reverse order of setup, with `info` last because the analysis state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

}  // namespace Content
