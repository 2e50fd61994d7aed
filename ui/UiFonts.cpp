#include "ui/UiFonts.h"

#include "BinaryData.h"

#include <map>

const char* const monoFamilyName = "IBM Plex Mono";

namespace
{
const char* const uiFamilyName = "Jost";

// A face that draws with another's glyphs under names of its own, leaning
// them when it is an italic.
class DerivedTypeface final : public juce::Typeface
{
public:
    DerivedTypeface (juce::Typeface::Ptr sourceFace, const juce::String& family, const juce::String& styleName, bool isSlanted)
        : juce::Typeface (family, styleName),
          source (std::move (sourceFace)),
          slanted (isSlanted)
    {
    }

    float getAscent() const override { return source->getAscent(); }
    float getDescent() const override { return source->getDescent(); }
    float getHeightToPointsFactor() const override { return source->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return source->getStringWidth (text); }
    bool isHinted() const override { return source->isHinted(); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        source->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (! source->getOutlineForGlyph (glyphNumber, path))
            return false;
        path.applyTransform (slant());
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        return source->getEdgeTableForGlyph (glyphNumber, slant().followedBy (transform), fontHeight);
    }

private:
    // Glyph outlines have y growing downwards from the baseline, so a
    // negative shear leans the tops to the right.
    juce::AffineTransform slant() const { return slanted ? juce::AffineTransform::shear (-0.2f, 0.0f) : juce::AffineTransform(); }

    juce::Typeface::Ptr source;
    bool slanted;
};

// The platform names a face loaded from memory as its font engine reads it:
// Linux by family and style ("Jost", "Medium"), GDI on Windows by the full
// name alone ("Jost Medium", no style). The program knows the faces by the
// family and style, so a restyled Jost font finds its way back to them.
juce::Typeface::Ptr loadEmbeddedFace (const char* data, int size, const char* style)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    if (face->getName() == uiFamilyName && face->getStyle() == style)
        return face;
    return new DerivedTypeface (face, uiFamilyName, style, false);
}

bool hasFace (const juce::Typeface::Ptr& face)
{
    // JUCE hands back a face without a name when the family is not installed.
    return face != nullptr && face->getName().isNotEmpty();
}

// GDI hands back a face under any name it is asked for and draws it with a
// substitute, so only the machine's list of families tells whether it has one.
bool isInstalled (const juce::Typeface::Ptr& face)
{
    // Read once: the machine's fonts do not change under a running program.
    static const auto families = juce::Font::findAllTypefaceNames();
    return hasFace (face) && families.contains (face->getName(), true);
}

juce::Typeface::Ptr getSlantedTypeface (const juce::Typeface::Ptr& upright)
{
    static juce::CriticalSection lock;
    static std::map<const juce::Typeface*, juce::Typeface::Ptr> slanted;

    const juce::ScopedLock sl (lock);
    auto& face = slanted[upright.get()];
    if (face == nullptr)
        face = new DerivedTypeface (upright, upright->getName(), upright->getStyle() + " Italic", true);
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
        loadEmbeddedFace (PelmoraBinaryData::JostRegular_ttf, PelmoraBinaryData::JostRegular_ttfSize, "Regular"),
        loadEmbeddedFace (PelmoraBinaryData::JostMedium_ttf, PelmoraBinaryData::JostMedium_ttfSize, "Medium"),
        loadEmbeddedFace (PelmoraBinaryData::JostSemiBold_ttf, PelmoraBinaryData::JostSemiBold_ttfSize, "SemiBold"),
        loadEmbeddedFace (PelmoraBinaryData::JostBold_ttf, PelmoraBinaryData::JostBold_ttfSize, "Bold")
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
    if (isInstalled (face))
        return face;

    return findFallbackTypeface (font);
}
