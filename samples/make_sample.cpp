// Writes the sample model file: a small RIFF file of form type "MDL8" shaped
// like an aircraft model, with store reference records of all three kinds
// and a set of near misses. Every byte is made up here.
//
//   make_sample OUTPUT
//
// Reference record: the opcode word 0x0063, a 16-bit index, then a 128-bit
// object id whose last 32-bit part carries the reference code in its low word.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Word(Bytes& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}

void Dword(Bytes& out, std::uint32_t d) {
    Word(out, static_cast<std::uint16_t>(d & 0xFFFF));
    Word(out, static_cast<std::uint16_t>(d >> 16));
}

void Text(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// A reference record: opcode, index, and an object id of three made-up
// 32-bit parts followed by the part that carries the code.
void Reference(Bytes& out, std::uint16_t index, std::uint32_t lastPart) {
    Word(out, 0x0063);
    Word(out, index);
    Dword(out, 0x4B1D0000u + index);
    Dword(out, 0x11D3A0C5u);
    Dword(out, 0x80C0F04Fu);
    Dword(out, lastPart);
}

// Some drawing code around the records: no-op words and a few other
// instructions with made-up operands.
void Drawing(Bytes& out, std::uint16_t seed, int words) {
    for (int i = 0; i < words; ++i)
        Word(out, i % 3 == 0
                      ? std::uint16_t{0x0002}
                      : static_cast<std::uint16_t>(seed * 31u + static_cast<unsigned>(i) * 7u));
}

void Chunk(Bytes& out, const char* id, const Bytes& data) {
    Text(out, id);
    Dword(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);  // chunks keep even offsets
}

Bytes Build() {
    Bytes header;  // model header: version, part count, radius, scale
    Dword(header, 0x0000'0208);
    Dword(header, 4);
    Dword(header, 0x4110'0000);
    Dword(header, 0x3F80'0000);

    Bytes bgl;
    Drawing(bgl, 1, 24);
    Reference(bgl, 1, 0x0000'DC8E);  // rocket
    Drawing(bgl, 2, 10);
    Reference(bgl, 2, 0x0000'DC8F);  // bomb
    Drawing(bgl, 3, 10);
    Reference(bgl, 3, 0x0000'DC90);  // drop tank
    Drawing(bgl, 4, 6);
    Reference(bgl, 4, 0x0001'DC8F);  // bomb (the high word is not looked at)
    Drawing(bgl, 5, 6);
    // Index 99 is 0x0063: the index word is itself an opcode word, whose code
    // is the high word of the last part. Two overlapping records: a rocket
    // and a bomb.
    Reference(bgl, 99, 0xDC8F'DC8E);
    Drawing(bgl, 6, 6);
    Reference(bgl, 5, 0x0000'DC8D);  // one below the rocket: no store
    Drawing(bgl, 7, 4);
    Reference(bgl, 6, 0x0000'DC91);  // one above the drop tank: no store
    Drawing(bgl, 8, 4);
    Word(bgl, 0x0064);  // a store code after another opcode
    Word(bgl, 7);
    for (int i = 0; i < 6; ++i) Word(bgl, 0x0002);
    Dword(bgl, 0x0000'DC8E);
    Drawing(bgl, 9, 4);
    // A record cut by the chunk's end: its code would lie in the next chunk's
    // header, which holds no code.
    Word(bgl, 0x0063);
    Word(bgl, 8);
    Dword(bgl, 0x4B1D'0008);

    Bytes textures;  // texture names; the odd length puts the next record at an odd offset
    Text(textures, "fuselage.bmp");
    textures.push_back(0);
    Text(textures, "wings.bmp");
    textures.push_back(0);
    Reference(textures, 9, 0x0000'DC8E);  // at an odd offset in the file: no store

    Bytes
        damage;  // a last drawing block, cut short: the final record's code is the file's last word
    Drawing(damage, 10, 8);
    Reference(damage, 10, 0x0000'DC90);  // drop tank
    damage.resize(damage.size() - 2);

    Bytes form;
    Text(form, "MDL8");
    Chunk(form, "MDLH", header);
    Chunk(form, "BGL ", bgl);
    Chunk(form, "TXTR", textures);
    Chunk(form, "DMGE", damage);

    Bytes file;
    Text(file, "RIFF");
    Dword(file, static_cast<std::uint32_t>(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT\n");
        return 2;
    }
    const Bytes bytes = Build();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
