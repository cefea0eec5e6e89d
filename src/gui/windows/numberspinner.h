#ifndef VELMORA_NUMBERSPINNER_H
#define VELMORA_NUMBERSPINNER_H

#include <CEGUI/widgets/Spinner.h>

#include <memory>

/// CEGUI's spinner checks what is typed into its edit box with a regular expression,
/// and raises an exception when it is made unless CEGUI brings a regular expression
/// matcher, which Debian's build does not. This spinner brings its own.
class NumberSpinner : public CEGUI::Spinner
{
public:
    static const CEGUI::String WidgetTypeName;

    NumberSpinner(const CEGUI::String& type, const CEGUI::String& name);
    ~NumberSpinner() override;

    void initialiseComponents() override;

    /// Every window of the type "TaharezLook/Spinner" made afterwards is a NumberSpinner;
    /// after the scheme is loaded.
    static void registerType();

private:
    std::unique_ptr<CEGUI::RegexMatcher> m_matcher;
};

#endif
