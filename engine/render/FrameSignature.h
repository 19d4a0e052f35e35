// The fingerprint of what a frame would draw, built from the accounts the queued layers give of
// their own content; a layer that cannot vouch for its content makes the frame unsure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace Kestra {

class Appearance;
class IMaterial;
class ITexture;

class FrameSignature {
public:
    // Mixes in plain values (numbers, flags, pointers); floats by their bits.
    template <class T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_class_v<T>, "plain values only");
        uint64_t word = 0;
        if constexpr (sizeof(T) <= sizeof(word)) {
            std::memcpy(&word, &value, sizeof(T));
            mix(word);
        } else {
            addBytes(&value, sizeof(T));
        }
    }
    void addBytes(const void* bytes, size_t length);
    template <class Char>
    void addText(std::basic_string_view<Char> text)
    {
        add(text.size());
        addBytes(text.data(), text.size() * sizeof(Char));
    }

    // What a texture shows: which texture, the upload it holds, and whether it has one.
    void addTexture(const ITexture* texture);
    // Everything applying the appearance sets: its material, texture materials and extra material.
    // An extra material of a kind not known here makes the frame unsure.
    void addAppearance(const Appearance* appearance);
    void addMaterial(const IMaterial* material);

    // Something was queued whose drawing cannot be told from the values mixed in.
    void markUnsure() { sure_ = false; }
    bool sure() const { return sure_; }
    uint64_t value() const { return hash_; }

private:
    void mix(uint64_t word)
    {
        // One round of a 64-bit multiply-xorshift mixer per word.
        hash_ ^= word + 0x9E3779B97F4A7C15ull + (hash_ << 6) + (hash_ >> 2);
        hash_ *= 0xBF58476D1CE4E5B9ull;
        hash_ ^= hash_ >> 31;
    }

    uint64_t hash_ = 0x84222325CBF29CE4ull;
    bool sure_ = true;
};

}  // namespace Kestra
