// The icons (the page's home screen, the desktop's menu and window): a
// fish in open water, full bleed so a launcher may cut any shape out of it;
// and the Windows program's icon, the same picture on a rounded square at
// the sizes Windows shows.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art.h"

namespace art {

namespace {

Canvas icon(int size) {
    Canvas c(size, size, true);
    cairo_t* cr = c.cr();
    double s = size / 512.0;
    Col top = hex(0x5cc8f0), low = hex(0x0f2f6a);
    c.per_pixel([&](double, double y) { return mix(top, low, y / size); });
    for (int i = 0; i < 3; ++i) {
        ellipse(cr, (150 + i * 110) * s, (400 - i * 150) * s, (14 - i * 3) * s, (14 - i * 3) * s);
        set(cr, hex(0xffffff, 0.35));
        cairo_fill(cr);
    }
    Canvas fish = creature(2, 1);
    paste(cr, fish, size / 2.0, size / 2.0, 0.62 * size / fish.w());
    return c;
}

Canvas rounded_icon(int size) {
    Canvas whole = icon(size);
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    rounded_rect(cr, 0, 0, size, size, size * 0.18);
    cairo_clip(cr);
    cairo_set_source_surface(cr, whole.surface(), 0, 0);
    cairo_paint(cr);
    return c;
}

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

bool write_windows_icon(const std::string& path) {
    // Each size drawn at its own size, stored as PNG (Windows Vista on).
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::string> pngs;
    for (int size : sizes) {
        Canvas c = rounded_icon(size);
        cairo_surface_flush(c.surface());
        std::string png;
        auto write = [](void* to, const unsigned char* data, unsigned int n) {
            static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), n);
            return CAIRO_STATUS_SUCCESS;
        };
        if (cairo_surface_write_to_png_stream(c.surface(), write, &png) != CAIRO_STATUS_SUCCESS) return false;
        pngs.push_back(std::move(png));
    }
    std::string out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon
    put16(out, static_cast<unsigned>(pngs.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        out += static_cast<char>(sizes[i] & 0xff);  // 256 is written as 0
        out += static_cast<char>(sizes[i] & 0xff);
        out += '\0';  // no palette
        out += '\0';
        put16(out, 1);   // planes
        put16(out, 32);  // bits a pixel
        put32(out, static_cast<std::uint32_t>(pngs[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const auto& png : pngs) out += png;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

void add_icons(Assets& out) {
    for (int size : {48, 64, 128, 180, 192, 256, 512})
        out.push_back({"Icon_" + std::to_string(size) + ".png", [size] { return icon(size); }});
}

}  // namespace art
