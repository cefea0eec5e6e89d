#ifndef VELMORA_QUEST_H
#define VELMORA_QUEST_H

#include "translatablestring.h"

#include <string>

class CharConv;

/// A quest: a Lua table of its own that the game's scripts fill with its
/// progress, and the Lua code that writes its description.
class Quest
{
public:
    Quest(const TranslatableString& name, const std::string& tableName);
    virtual ~Quest();

    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    /// Name, table name and description source.
    virtual void toString(CharConv* cv) const;
    /// Reads the description source and compiles it.
    virtual void fromString(CharConv* cv);

    void setInit(const std::string& lua);
    void setDescription(const std::string& lua);
    /// The text that creates the quest's table unless it exists already.
    static std::string tableCreationText(const std::string& tableName);
    /// Creates the table (kept when it exists) and runs the init code.
    void init();
    /// 3 failed, 2 finished, 1 started, 0 not started.
    int getState() const;
    /// Runs the description code in the quest's domain; translated.
    std::string getDescription() const;

    const TranslatableString& getName() const { return m_name; }
    const std::string& getTableName() const { return m_tableName; }
    const std::string& getDescriptionSource() const { return m_descriptionSource; }
    const std::string& getDomain() const { return m_domain; }
    void setDomain(const std::string& domain) { m_domain = domain; }

private:
    TranslatableString m_name;
    std::string m_tableName;
    int m_init = -2;
    int m_description = -2;
    std::string m_descriptionSource;
    std::string m_domain;
};

#endif
