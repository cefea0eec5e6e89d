/*
 * Gives CEGUI's spinner a regular expression matcher built on std::regex, so that its edit box can
 * check typed text. Each NumberSpinner owns one StdRegexMatcher and hands it to its edit box as
 * the validator in initialiseComponents, before the base class sets up its components.
 * registerType makes the spinner look create this type, so layouts get NumberSpinners without
 * naming them.
 */
#include "numberspinner.h"

#include <CEGUI/RegexMatcher.h>
#include <CEGUI/WindowFactoryManager.h>
#include <CEGUI/widgets/Editbox.h>

#include <regex>

namespace
{
/// Whole-text matches of the standard library's regular expressions. The spinner's
/// patterns accept every beginning of a valid number, so no partial state is needed.
class StdRegexMatcher : public CEGUI::RegexMatcher
{
public:
    void setRegexString(const CEGUI::String& regex) override
    {
        m_text = regex;
        // The pattern text is kept beside the compiled expression because getRegexString returns a
        // reference, which must outlive the call.
        m_regex = std::regex(regex.c_str());
    }
    const CEGUI::String& getRegexString() const override { return m_text; }
    MatchState getMatchStateOfString(const CEGUI::String& str) const override
    {
        // regex_match needs the whole text to match; only MS_VALID or MS_INVALID is ever returned.
        return std::regex_match(str.c_str(), m_regex) ? MS_VALID : MS_INVALID;
    }

private:
    // Until a pattern is set, both accept any text.
    CEGUI::String m_text = ".*";
    std::regex m_regex{".*"};
};
} // namespace

const CEGUI::String NumberSpinner::WidgetTypeName("Velmora/NumberSpinner");

NumberSpinner::NumberSpinner(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::Spinner(type, name), m_matcher(std::make_unique<StdRegexMatcher>())
{
}

NumberSpinner::~NumberSpinner() = default;

void NumberSpinner::initialiseComponents()
{
    // The matcher goes to the edit box before the base initialisation runs, so the box already has
    // one when the spinner gives it a pattern; m_matcher keeps ownership for the spinner's
    // lifetime.
    getEditbox()->setValidator(m_matcher.get());
    CEGUI::Spinner::initialiseComponents();
}

void NumberSpinner::registerType()
{
    CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
    // The factory is added only on the first call, so a second call does not add another; the
    // look's mapping is set on each call, pointing the spinner look at this type with the default
    // renderer.
    if (!factories.isFactoryPresent(WidgetTypeName))
        CEGUI::WindowFactoryManager::addWindowType<NumberSpinner>();
    factories.addFalagardWindowMapping("TaharezLook/Spinner", WidgetTypeName, "TaharezLook/Spinner", "Core/Default");
}
