-- Functions the engine calls by name: the script section of savegames and the per-player variables.

-- The fields of a quest table that outlast the game; the _tmp tables and functions do not.
local function serialise(value)
    local kind = type(value)
    if kind == "number" or kind == "boolean" then
        return tostring(value)
    elseif kind == "string" then
        -- One entry is one line: %q leaves line breaks as backslash and break.
        local quoted = string.gsub(string.format("%q", value), "\\\n", "\\n")
        return quoted
    elseif kind == "table" then
        local parts = {}
        for key, field in pairs(value) do
            local text = serialise(field)
            if text ~= nil and type(key) == "string" and string.match(key, "^[%a_][%w_]*$") then
                table.insert(parts, key .. " = " .. text)
            end
        end
        table.sort(parts)
        return "{" .. table.concat(parts, ", ") .. "}"
    end
    return nil
end

local function questNames()
    local names = {}
    for name, value in pairs(quests) do
        if name ~= "private_vars" and type(value) == "table" then
            table.insert(names, name)
        end
    end
    table.sort(names)
    return names
end

-- One line per quest: "<table> = {...}". Read back, the engine runs each line as it stands on the
-- player's own machine and behind "playervars[id]." on the server.
function writeSavegame()
    for _, name in ipairs(questNames()) do
        local text = serialise(quests[name])
        if text ~= nil then
            writeString(name .. " = " .. text)
            writeNewline()
        end
    end
end

function addPlayer(id)
    if playervars[id] == nil then
        playervars[id] = {}
    end
end

-- Calls action(vars, name) for each quest with the variables of the player.
local function eachQuestOf(id, action)
    addPlayer(id)
    local vars = playervars[id]
    for _, name in ipairs(questNames()) do
        action(vars, name)
    end
end

-- A player who joined from elsewhere: every quest gets a table, saved or fresh.
function initPlayerVars(id)
    eachQuestOf(id, function(vars, name)
        if type(vars[name]) ~= "table" then
            vars[name] = {started = false, finished = false, failed = false}
        end
    end)
end

-- Every frame for the local player: the server's copy follows the quest tables.
function updatePlayerVars(id)
    eachQuestOf(id, function(vars, name)
        vars[name] = quests[name]
    end)
end

-- A player's quest variables as the server holds them; the local player's are the quest tables themselves
-- (updatePlayerVars), a joined player's come from its savegame.
function questOf(id, name)
    initPlayerVars(id)
    return playervars[id][name]
end

-- Sets one field of a player's quest on the server and, through the player's update text, in the quest
-- table on the player's own machine, which its savegame and quest window read.
function setQuestValue(id, name, key, value)
    questOf(id, name)[key] = value
    writeUpdateString(id, "quests." .. name .. "." .. key .. " = " .. serialise(value) .. " ")
end
