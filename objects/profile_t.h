#pragma once
// ProfileT: the profile of one character of a text block. Its curves are the
// character's glyph outline, laid out where the text block put it, and are
// stored with the profile in a compact line format of its own (ip, cc, c and
// p lines), so that a scene file rebuilds the text without any font.

#include <cstdint>

#include "foundation/name_registry.h"
#include "objects/profile.h"

class TextBlock;
class TextChar;

class ProfileT : public CurveProfile {
public:
    // Bounds on what one line may ask for: the room of ip and cc lines is a
    // hint capped here, and a c line of more points fails.
    static constexpr int32_t kMaxRoomHint = 4096;
    static constexpr int32_t kMaxSegmentPoints = 1000000;

    ProfileT(SceneX* scene, const char* name, TextBlock* block, int32_t charIndex);
    // The block reference is the source's own name entry.
    ProfileT(SceneX* scene, const char* name, const ProfileT& source);
    // The block's name is interned in this scene (its block of that name).
    ProfileT(SceneX* scene, const ProfileT& source, int32_t namingMode);

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ProfileT"; }

    // Curves, built outline and last tolerance; the block and index stay. The
    // one assignment of the class: the scene merge uses it in both forms.
    void assign(const ProfileT& source);
    void setTextBlock(TextBlock* block);
    // The text block bound to the reference, or null.
    TextBlock* textBlock() const;
    void setCharIndex(int32_t index) { charIndex_ = index; }
    int32_t charIndex() const { return charIndex_; }
    // The block's character at charIndex, or null when the index lies
    // outside its characters (deleted characters leave -1) or there is no block.
    TextChar* textChar() const;

private:
    void registerKeywords();

    NameHandle textBlock_;
    int32_t charIndex_ = 0;
};
