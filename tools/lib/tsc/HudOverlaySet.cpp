/*
 * Extends the base overlay set with the head-up display's pictures. It starts from the set
 * OverlaySet builds, widens the material list, then gives each table slot a texture and substance
 * of its own and points the slot's material at them. Materials 0, 6 and 7 stay as the base set
 * made them.
 */
#include "tsc/HudOverlaySet.h"

namespace tsc {

bool HudOverlaySet(const Image& font, const Image& picture, const std::string& folder, SetDesc& out, std::string& error) {
    struct Slot {
        uint32_t material;
        const char* file; // null: flat white
        Format format;
    } const slots[] = {{1, "numerics.png", Format::CT32},       {2, "timecount.png", Format::CT32},
                       {3, "speednumerics.png", Format::CT32},  {4, "needle.png", Format::CT32},
                       {5, "scoreblock.png", Format::CT32},     {8, "dial.png", Format::T8},
                       {9, "scoreboard.png", Format::T8},       {10, nullptr, Format::CT32},
                       {11, nullptr, Format::CT32},             {12, nullptr, Format::CT32},
                       {13, "pressuremask.png", Format::T8},    {14, "brakegradient.png", Format::CT32},
                       {15, "accelgradient.png", Format::CT32}};
    out = OverlaySet(font, picture);
    // The new entries start as copies of the last base material, so indexing by slot below stays
    // in range.
    out.materials.resize(kHudOverlayMaterials, out.materials.back());
    for (const Slot& s : slots) {
        Image img;
        if (s.file) {
            // A failure here leaves out holding the base set and the slots already added.
            if (!ReadPng(folder + "/" + s.file, img, error)) return false;
        } else {
            img.width = img.height = 16;
            img.pixels.assign(256, 0x80FFFFFFu);
        }
        out.textures.push_back({img, s.format});
        SubstanceDesc sub;
        sub.texture = static_cast<int>(out.textures.size() - 1);
        sub.blend = true;
        sub.sprite = true;
        out.substances.push_back(sub);
        // Substances are appended after the base set's three, so the first slot, material 1, gets
        // substance 3 in place of the shared picture.
        out.materials[s.material] = {0, 0, {static_cast<uint32_t>(out.substances.size() - 1)}};
    }
    return true;
}

} // namespace tsc
