/*
 * Builds the files of a menu project in memory: screens, texture records, images with palettes,
 * fonts and texts. BuildProject calls one builder per file and keys the results by path. The
 * records from BuildPst describe the data from BuildImg, so the two must agree: both take the
 * stored size from MakeTextureRecord and the coded length from the same encoding of PlainImage.
 * Numbers put through Out keep the machine's byte order, which makes them little-endian on a
 * little-endian machine.
 */
#include "fep/FepWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "rle/RleWriter.h"

namespace kvfep {

namespace {

struct Out {
    std::vector<uint8_t> b;
    // The template argument sets the field's width in the file, so callers name it; fields follow
    // one another without alignment.
    template <class T> void put(T v) {
        uint8_t tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        b.insert(b.end(), tmp, tmp + sizeof(T));
    }
    void bytes(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
};

// The smallest p with 2^p >= n: 32 gives 5, 33 gives 6, and 0 or 1 gives 0.
unsigned Power(unsigned n) {
    unsigned p = 0;
    while ((1u << p) < n) ++p;
    return p;
}

// The count is one signed byte, so a list can hold at most 127 commands.
void PutCommands(Out& o, const std::vector<Command>& list) {
    o.put<int8_t>(static_cast<int8_t>(list.size()));
    for (const Command& c : list) {
        o.put<uint16_t>(c.code);
        o.put<uint16_t>(c.arg);
    }
}

// The first field tells the two layouts apart: 0 starts a picture, anything else a text. dx and dy
// are subtracted from the corners, which makes them relative to that point.
void PutIcon(Out& o, const Icon& i, int dx, int dy) {
    if (!i.text) {
        o.put<uint16_t>(0);
        for (const auto& p : i.points) {
            o.put<int16_t>(static_cast<int16_t>(p[0] - dx));
            o.put<int16_t>(static_cast<int16_t>(p[1] - dy));
        }
        o.put<int16_t>(i.width);
        o.put<int16_t>(i.height);
        o.put<float>(i.depth);
        o.put<float>(i.rotation);
        o.bytes(i.rgba, 4);
        o.put<uint16_t>(i.texture);
        return;
    }
    // A text whose kind is 0 goes out as 1, because 0 would mark it as a picture and the fields
    // after it would be read wrongly.
    o.put<uint16_t>(i.kind ? i.kind : 1);
    // A text stores just two opposite corners; its depth, rotation, width and height are not
    // written.
    o.put<int16_t>(static_cast<int16_t>(i.points[0][0] - dx));
    o.put<int16_t>(static_cast<int16_t>(i.points[0][1] - dy));
    o.put<int16_t>(static_cast<int16_t>(i.points[3][0] - dx));
    o.put<int16_t>(static_cast<int16_t>(i.points[3][1] - dy));
    o.put<float>(i.scaleX);
    o.put<float>(i.scaleY);
    o.put<uint8_t>(i.italic);
    o.bytes(i.rgba, 4);
    o.put<uint8_t>(i.shadow);
    o.bytes(i.shadowRgba, 4);
    o.put<int8_t>(i.shadowOffset);
    o.put<uint16_t>(i.textNumber);
    o.put<uint16_t>(i.fontNumber);
    PutCommands(o, i.draw);
    o.put<int8_t>(i.align);
}

// Keeps the closing backslash so that file names can be appended directly; a name without one
// gives an empty directory.
std::string Directory(const std::string& name) {
    size_t slash = name.rfind('\\');
    std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dir;
}

// Drops the last four characters, so it expects a dot and a three-letter extension: "ARENAB.FEP"
// gives "ARENAB". Shorter names give an empty string.
std::string Base(const std::string& name) {
    size_t slash = name.rfind('\\');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    return file.size() >= 4 ? file.substr(0, file.size() - 4) : std::string();
}

} // namespace

// The corners run top left, top right, bottom left, bottom right, so points 0 and 3 are opposite;
// Text and PutIcon rely on that.
Icon Picture(int x, int y, int w, int h, uint16_t texture, float depth) {
    Icon i;
    i.points[0][0] = static_cast<int16_t>(x), i.points[0][1] = static_cast<int16_t>(y);
    i.points[1][0] = static_cast<int16_t>(x + w), i.points[1][1] = static_cast<int16_t>(y);
    i.points[2][0] = static_cast<int16_t>(x), i.points[2][1] = static_cast<int16_t>(y + h);
    i.points[3][0] = static_cast<int16_t>(x + w), i.points[3][1] = static_cast<int16_t>(y + h);
    i.width = static_cast<int16_t>(w);
    i.height = static_cast<int16_t>(h);
    i.texture = texture;
    i.depth = depth;
    return i;
}

Icon Text(int left, int top, int right, int bottom, uint16_t text, uint16_t font, int8_t align) {
    Icon i;
    i.text = true;
    i.kind = 1;
    i.points[0][0] = static_cast<int16_t>(left), i.points[0][1] = static_cast<int16_t>(top);
    i.points[3][0] = static_cast<int16_t>(right), i.points[3][1] = static_cast<int16_t>(bottom);
    i.textNumber = text;
    i.fontNumber = font;
    i.align = align;
    i.rgba[0] = i.rgba[1] = i.rgba[2] = i.rgba[3] = 255;
    i.depth = 0.5f;
    return i;
}

// Works out the padded size and the storage figures of one texture. A 64 x 32 picture at 4 bits is
// stored 128 x 32, which is 2048 bytes: blocks = 2 * 32 / 8 = 8 (256 bytes each) and units = 4096
// / 32 = 128 (16 bytes each). On a size or depth it cannot store it returns false and leaves r
// untouched.
bool MakeTextureRecord(int width, int height, int bpp, uint32_t codedSize, TextureRecord& r) {
    if (width <= 0 || height <= 0) return false;
    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height), sh = 1u << Power(h);
    uint32_t sw, psm, tbw, cw = 0, ch = 0, blocks, units;
    if (bpp == 4 || bpp == 8) {
        // Paletted widths round up to a multiple of 128, the others to 64; heights round up to a
        // power of two.
        sw = (w + 127) & ~127u;
        psm = bpp == 8 ? 19 : 20;
        cw = bpp == 8 ? 16 : 8;
        ch = bpp == 8 ? 16 : 2;
        tbw = sw / 64;
        blocks = (sw / 64 * sh) / (bpp == 8 ? 4 : 8);
        units = sw * sh / (bpp == 8 ? 16 : 32);
    } else if (bpp == 24 || bpp == 32) {
        // 24 and 32 bits share one layout of four bytes per pixel, so a 24-bit texture must also
        // supply four bytes for each.
        sw = (w + 63) & ~63u;
        psm = 0;
        tbw = (w + 63) / 64;
        blocks = tbw * sh;
        units = sw * sh / 4;
    } else {
        return false;
    }
    // The order of this list is the order in the file, and PlainImage reads the stored width and
    // height back as entries 0 and 1.
    uint32_t f[17] = {sw, sh, static_cast<uint32_t>(bpp), w, h, Power(sw), Power(h), psm, 0, tbw, 1, 0, cw, ch,
                      blocks, units, codedSize};
    std::memcpy(r.f, f, sizeof f);
    return true;
}

// Gives the texture's pixels at the stored size, or nothing if MakeTextureRecord refuses it.
// Pixels absent from a short input count as 0.
std::vector<uint8_t> PlainImage(const Texture& t) {
    TextureRecord r;
    if (!MakeTextureRecord(t.width, t.height, t.bpp, 0, r)) return {};
    const uint32_t sw = r.f[0], sh = r.f[1];
    const uint32_t bytesPerRow = t.bpp == 4 ? sw / 2 : t.bpp == 8 ? sw : sw * 4;
    std::vector<uint8_t> out(static_cast<size_t>(bytesPerRow) * sh, 0);
    for (int y = 0; y < t.height; ++y) {
        // Rows are stored bottom up within the real height: at height 24 stored as 32, row 0 lands
        // in row 23, and rows 24 to 31 stay zero.
        uint8_t* dst = out.data() + static_cast<size_t>(bytesPerRow) * static_cast<size_t>(t.height - 1 - y);
        for (int x = 0; x < t.width; ++x) {
            size_t i = static_cast<size_t>(y) * t.width + x;
            if (t.bpp == 4) {
                uint8_t v = i < t.pixels.size() ? t.pixels[i] & 15 : 0;
                // Two pixels share a byte, the even x in the low half; the or relies on the buffer
                // starting at zero.
                dst[x / 2] |= (x & 1) ? static_cast<uint8_t>(v << 4) : v;
            } else if (t.bpp == 8) {
                dst[x] = i < t.pixels.size() ? t.pixels[i] : 0;
            } else {
                for (int k = 0; k < 4; ++k) dst[x * 4 + k] = i * 4 + k < t.pixels.size() ? t.pixels[i * 4 + k] : 0;
            }
        }
    }
    return out;
}

// Pads or cuts the palette to 16 or 256 four-byte entries; other depths have none. Sixteen entries
// keep their order.
std::vector<uint8_t> ImageFilePalette(const Texture& t) {
    if (t.bpp != 4 && t.bpp != 8) return {};
    const size_t entries = t.bpp == 4 ? 16 : 256;
    std::vector<uint8_t> src = t.palette;
    src.resize(entries * 4, 0);
    if (entries == 16) return src;
    static const unsigned kBlock[4] = {0, 16, 8, 24};
    std::vector<uint8_t> out(entries * 4);
    for (size_t i = 0; i < entries; ++i) {
        // Within each group of 32 entries the second and third runs of eight change places: entry
        // 8 comes from 16, and entry 17 from 9. Applying the swap twice restores the order.
        size_t from = (i & ~size_t{31}) + kBlock[(i >> 3) & 3] + (i & 7);
        std::memcpy(out.data() + i * 4, src.data() + from * 4, 4);
    }
    return out;
}

std::vector<uint8_t> BuildFep(const Project& p) {
    Out o;
    const char tag[12] = "[FEC_PS2]:";
    o.bytes(reinterpret_cast<const uint8_t*>(tag), 12);
    o.put<float>(3.2f);
    o.put<uint8_t>(p.depthDescending ? 1 : 0);
    o.bytes(reinterpret_cast<const uint8_t*>("\0\0\0"), 3);
    // A negative override means the real number. Any other value is written instead, while the
    // loops below still write all the items, so a fixture can claim a wrong count.
    auto count = [](int override, size_t actual) { return static_cast<uint16_t>(override >= 0 ? override : actual); };
    o.put<uint16_t>(count(p.screenCountOverride, p.screens.size()));
    o.put<uint16_t>(count(p.textureCountOverride, p.textures.size()));
    o.put<uint16_t>(count(p.textCountOverride, p.texts.size()));
    o.put<uint16_t>(count(p.fontCountOverride, p.fonts.size()));
    o.put<uint8_t>(p.startScreen);
    for (const Screen& s : p.screens) {
        // Labels take exactly four bytes: shorter ones are filled with zeros, longer ones cut, and
        // no terminator is added.
        char label[4] = {0, 0, 0, 0};
        std::memcpy(label, s.label.data(), std::min<size_t>(4, s.label.size()));
        o.bytes(reinterpret_cast<const uint8_t*>(label), 4);
        o.put<uint8_t>(s.dropBack);
        o.put<int16_t>(s.background);
        o.put<int16_t>(static_cast<int16_t>(s.icons.size()));
        o.put<int16_t>(static_cast<int16_t>(s.buttons.size()));
        // This byte exists only when the screen has buttons, so a reader must look at the button
        // count first.
        if (!s.buttons.empty()) o.put<int8_t>(s.defaultButton);
        for (const Icon& i : s.icons) PutIcon(o, i, 0, 0);
        for (const Button& b : s.buttons) {
            o.put<uint16_t>(b.x);
            o.put<uint16_t>(b.y);
            o.put<float>(b.scaleX);
            o.put<float>(b.scaleY);
            o.bytes(b.rgba, 4);
            for (const auto& list : b.lists) PutCommands(o, list);
            // The group count is written as given, but at most three groups follow, since that is
            // how many a button holds.
            o.put<uint16_t>(static_cast<uint16_t>(b.groupCount));
            for (int g = 0; g < b.groupCount && g < 3; ++g) {
                o.put<uint16_t>(static_cast<uint16_t>(b.groups[g].size()));
                for (const Icon& i : b.groups[g]) PutIcon(o, i, 0, 0);
            }
        }
    }
    return o.b;
}

// The coded size is the encoder's length before BuildImg pads it to 16 bytes; 0 marks a texture
// stored plain.
std::vector<uint8_t> BuildPst(const Project& p) {
    Out o;
    o.put<uint32_t>(static_cast<uint32_t>(p.textures.size()));
    for (const Texture& t : p.textures) {
        uint32_t coded = 0;
        if (t.coded) {
            std::vector<uint8_t> plain = PlainImage(t);
            coded = static_cast<uint32_t>(kvrle::EncodeRGBA(plain.data(), plain.size()).size());
        }
        TextureRecord r;
        MakeTextureRecord(t.width, t.height, t.bpp, coded, r);
        for (uint32_t f : r.f) o.put<uint32_t>(f);
    }
    return o.b;
}

std::vector<uint8_t> BuildImg(const Project& p) {
    std::vector<uint8_t> out;
    for (const Texture& t : p.textures) {
        std::vector<uint8_t> image = PlainImage(t);
        if (t.coded) image = kvrle::EncodeRGBA(image.data(), image.size());
        out.insert(out.end(), image.begin(), image.end());
        // Pads the whole output, so the palette starts on a multiple of 16. Palettes are 64 or
        // 1024 bytes, so the next image does too.
        out.resize((out.size() + 15) & ~size_t{15}, 0);
        std::vector<uint8_t> palette = ImageFilePalette(t);
        out.insert(out.end(), palette.begin(), palette.end());
    }
    return out;
}

// A 16-byte head, filled up with zeros, then each font as a four-byte size and its block.
std::vector<uint8_t> BuildBks(const Project& p) {
    std::vector<uint8_t> out(16, 0);
    const char head[] = "KESTRAVA FONTS";
    std::memcpy(out.data(), head, sizeof head - 1);
    for (const auto& block : p.fonts) {
        uint32_t s = static_cast<uint32_t>(block.size());
        uint8_t b[4];
        std::memcpy(b, &s, 4);
        out.insert(out.end(), b, b + 4);
        out.insert(out.end(), block.begin(), block.end());
        // The padding counts the block without its size field: 100 bytes get 1948 zeros, and the
        // outer remainder keeps an exact 2048 from gaining another 2048.
        out.resize(out.size() + ((2048 - s % 2048) % 2048), 0);
    }
    return out;
}

// UTF-16, low byte first, with the byte order mark on request; each string, the last included,
// ends in CR LF.
std::vector<uint8_t> BuildTexts(const std::vector<std::u16string>& texts, bool mark) {
    std::vector<uint8_t> out;
    if (mark) out = {0xFF, 0xFE};
    for (const auto& t : texts) {
        for (char16_t c : t) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        const uint8_t crlf[4] = {0x0D, 0, 0x0A, 0};
        out.insert(out.end(), crlf, crlf + 4);
    }
    return out;
}

// The project file keeps the name as given, while the other paths use the upper-cased directory.
// The text file's name does not depend on the base name, so projects in one directory share that
// path.
Files BuildProject(const Project& p, const std::string& name) {
    const std::string dir = Directory(name), base = Base(name);
    Files files;
    files[name] = BuildFep(p);
    files[dir + "GRAPHICS\\" + base + ".PST"] = BuildPst(p);
    files[dir + "GRAPHICS\\" + base + ".IMG"] = BuildImg(p);
    files[dir + "FONTS\\" + base + ".BKS"] = BuildBks(p);
    files[dir + "TEXT\\TSTRINGS.TXT"] = BuildTexts(p.texts);
    if (!p.loadingPicture.empty()) files[dir + "GRAPHICS\\FLOAD.BMP"] = p.loadingPicture;
    return files;
}

// Decodes UTF-8 by its lead byte without checking the continuation bytes; a byte that fits no case
// passes through as its own value.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < s.size()) cp = ((c & 7u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu), n = 4;
        else if (c >= 0xE0 && i + 2 < s.size()) cp = ((c & 15u) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu), n = 3;
        else if (c >= 0xC0 && i + 1 < s.size()) cp = ((c & 31u) << 6) | (s[i + 1] & 0x3Fu), n = 2;
        i += n;
        if (cp > 0xFFFF) {
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace kvfep
