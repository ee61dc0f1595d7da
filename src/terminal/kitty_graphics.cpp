/*
 * Builds the strings that carry pictures to the terminal, without writing to it or keeping state
 * between calls. kittyPixels turns colour numbers into compressed RGB bytes, which
 * appendKittyFrame encodes in base64 and cuts into chunks. The two short commands at the end name
 * the same image by KittyImageId, so they have something to act on only after a new image has been
 * sent.
 */
#include "terminal/kitty_graphics.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>

#include "seam/page.h"

namespace rays {

namespace {

constexpr std::size_t ChunkCharacters = 4096;  // the protocol's most per escape code

void appendNumber(std::string& out, int value) {
    // The longest 32-bit int, -2147483648, takes eleven characters, so to_chars has room.
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendBase64(std::string& out, std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[at]) << 16 |
                           static_cast<unsigned char>(bytes[at + 1]) << 8 |
                           static_cast<unsigned char>(bytes[at + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left over: zero bits fill the gap and '=' stands for each missing byte.
    // The single byte 77 gives the indices 19 and 16, and so "TQ==".
    if (at < bytes.size()) {
        const bool two = at + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[at]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[at + 1]) << 8 : 0);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += two ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

std::string kittyPixels(const ScaledPicture& picture) {
    std::string rgb;
    rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    char* at = rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.row(y);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb colour = paletteColour(row[x] & 15);
            *at++ = static_cast<char>(colour.r);
            *at++ = static_cast<char>(colour.g);
            *at++ = static_cast<char>(colour.b);
        }
    }
    // The worst-case size, so compress2 has room for any pixels. It then overwrites size with the
    // length it used, and the resize below cuts the string to that.
    uLongf size = compressBound(static_cast<uLong>(rgb.size()));
    std::string packed(size, '\0');
    // The fastest level: these pictures are long runs of black, which every
    // level packs about as well.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(rgb.data()), static_cast<uLong>(rgb.size()), 1);
    packed.resize(size);
    return packed;
}

void appendKittyFrame(std::string& out, KittyFrame kind, int number, int width, int height,
                      std::string_view pixels, int offsetX, int offsetY) {
    std::string encoded;
    appendBase64(encoded, pixels);
    out += "\x1b_G";
    switch (kind) {
        case KittyFrame::NewImage: out += "a=T,"; break;
        case KittyFrame::Add: out += "a=f,"; break;
        case KittyFrame::Replace:
            out += "a=f,r=";
            appendNumber(out, number);
            out += ',';
            break;
    }
    out += "i=";
    appendNumber(out, KittyImageId);
    // These keys must agree with kittyPixels: f=24 is its three bytes a pixel, o=z its zlib
    // stream.
    out += ",f=24,o=z,q=2,s=";
    appendNumber(out, width);
    out += ",v=";
    appendNumber(out, height);
    if (kind == KittyFrame::NewImage) {
        out += ",C=1,X=";
        appendNumber(out, offsetX);
        out += ",Y=";
        appendNumber(out, offsetY);
    }
    std::string_view rest = encoded;
    bool first = true;
    // The first chunk continues the key list begun above; later ones carry only m, which is 1
    // while more follows. 10000 characters go out as 4096, 4096 and 1808, with m=1, 1 and 0. An
    // empty payload still gets one chunk, which closes the command.
    do {
        const std::string_view chunk = rest.substr(0, ChunkCharacters);
        rest.remove_prefix(chunk.size());
        if (!first) out += "\x1b_G";
        out += first ? ",m=" : "m=";
        out += rest.empty() ? '0' : '1';
        out += ';';
        out += chunk;
        out += "\x1b\\";
        first = false;
    } while (!rest.empty());
}

void appendKittyFrameSwitch(std::string& out, int number) {
    out += "\x1b_Ga=a,i=";
    appendNumber(out, KittyImageId);
    out += ",c=";
    appendNumber(out, number);
    out += ",q=2\x1b\\";
}

void appendKittyStopPlayback(std::string& out) {
    out += "\x1b_Ga=a,i=";
    appendNumber(out, KittyImageId);
    out += ",s=1,q=2\x1b\\";
}

}  // namespace rays
