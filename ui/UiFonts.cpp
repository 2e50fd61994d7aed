#include "ui/UiFonts.h"

#include "BinaryData.h"

#include <map>

const char* const monoFamilyName = "IBM Plex Mono";

namespace
{
// A face drawn with a slant, for italics of families that have none here.
class SlantedTypeface final : public juce::Typeface
{
public:
    explicit SlantedTypeface (juce::Typeface::Ptr uprightFace)
        : juce::Typeface (uprightFace->getName(), uprightFace->getStyle() + " Italic"),
          upright (std::move (uprightFace))
    {
    }

    float getAscent() const override { return upright->getAscent(); }
    float getDescent() const override { return upright->getDescent(); }
    float getHeightToPointsFactor() const override { return upright->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return upright->getStringWidth (text); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        upright->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (! upright->getOutlineForGlyph (glyphNumber, path))
            return false;
        path.applyTransform (slant());
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        return upright->getEdgeTableForGlyph (glyphNumber, slant().followedBy (transform), fontHeight);
    }

private:
    // Glyph outlines have y growing downwards from the baseline, so a
    // negative shear leans the tops to the right.
    static juce::AffineTransform slant() { return juce::AffineTransform::shear (-0.2f, 0.0f); }

    juce::Typeface::Ptr upright;
};

bool hasFace (const juce::Typeface::Ptr& face)
{
    // JUCE hands back a face without a name when the family is not installed.
    return face != nullptr && face->getName().isNotEmpty();
}

juce::Typeface::Ptr getSlantedTypeface (const juce::Typeface::Ptr& upright)
{
    static juce::CriticalSection lock;
    static std::map<const juce::Typeface*, juce::Typeface::Ptr> slanted;

    const juce::ScopedLock sl (lock);
    auto& face = slanted[upright.get()];
    if (face == nullptr)
        face = new SlantedTypeface (upright);
    return face;
}

int getWeightForStyle (const juce::String& style)
{
    if (style.containsIgnoreCase ("SemiBold"))
        return UiWeight::SemiBold;
    if (style.containsIgnoreCase ("Medium"))
        return UiWeight::Medium;
    if (style.containsWholeWordIgnoreCase ("Bold"))
        return UiWeight::Bold;
    return UiWeight::Regular;
}

juce::Typeface::Ptr withSlantWhenItalic (const juce::Typeface::Ptr& face, const juce::Font& font)
{
    return font.isItalic() ? getSlantedTypeface (face) : face;
}

juce::Typeface::Ptr findFallbackTypeface (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name == monoFamilyName || name == juce::Font::getDefaultMonospacedFontName())
    {
        const juce::Font machineMono (juce::Font::getDefaultMonospacedFontName(), font.getTypefaceStyle(), font.getHeight());
        auto face = juce::Font::getDefaultTypefaceForFont (machineMono);
        if (hasFace (face))
            return face;
    }

    return withSlantWhenItalic (getUiTypeface (font.isBold() ? UiWeight::Bold : UiWeight::Regular), font);
}
} // namespace

juce::Typeface::Ptr getUiTypeface (int weight)
{
    static const std::array<juce::Typeface::Ptr, 4> faces {
        juce::Typeface::createSystemTypefaceFor (PelmoraBinaryData::JostRegular_ttf, PelmoraBinaryData::JostRegular_ttfSize),
        juce::Typeface::createSystemTypefaceFor (PelmoraBinaryData::JostMedium_ttf, PelmoraBinaryData::JostMedium_ttfSize),
        juce::Typeface::createSystemTypefaceFor (PelmoraBinaryData::JostSemiBold_ttf, PelmoraBinaryData::JostSemiBold_ttfSize),
        juce::Typeface::createSystemTypefaceFor (PelmoraBinaryData::JostBold_ttf, PelmoraBinaryData::JostBold_ttfSize)
    };

    switch (weight)
    {
        case UiWeight::Medium: return faces[1];
        case UiWeight::SemiBold: return faces[2];
        case UiWeight::Bold: return faces[3];
        default: return faces[0];
    }
}

juce::Font makeUiFont (float pointHeight, int weight)
{
    return juce::Font (getUiTypeface (weight)).withPointHeight (pointHeight);
}

juce::Font makeMonoFont (float pointHeight)
{
    // Resolved once: the machine's fonts do not change under a running program.
    static const juce::Typeface::Ptr face = findTypefaceForFont (juce::Font (monoFamilyName, "Regular", 12.0f));
    return juce::Font (face).withHeight (12.0f).withPointHeight (pointHeight);
}

juce::Font makeItalicFont (const juce::Font& font)
{
    if (font.isItalic())
        return font;

    juce::Font italic (getSlantedTypeface (font.getTypefacePtr()));
    italic.setHeight (font.getHeight());
    italic.setHorizontalScale (font.getHorizontalScale());
    italic.setExtraKerningFactor (font.getExtraKerningFactor());
    italic.setUnderline (font.isUnderlined());
    return italic;
}

juce::Typeface::Ptr findTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        return getUiTypeface (font.isBold() ? UiWeight::Bold : UiWeight::Regular);

    // A Jost font whose style was changed comes back here by name; the
    // machine does not know the embedded family.
    if (name == getUiTypeface (UiWeight::Regular)->getName())
        return withSlantWhenItalic (getUiTypeface (getWeightForStyle (font.getTypefaceStyle())), font);

    auto face = juce::Font::getDefaultTypefaceForFont (font);
    if (hasFace (face))
        return face;

    return findFallbackTypeface (font);
}
