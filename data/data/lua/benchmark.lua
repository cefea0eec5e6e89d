-- The benchmark of the debug panel: the hero walks a round through his region while a
-- goblin pack comes for him; after a fixed time the renderer's figures (frame rates,
-- worst frame time, triangles, batches) go to the benchmark log, the hero stops and the pack
-- is removed.

benchmark = {duration = 15000, running = false, monsters = {}}

local function hero()
    return getRolePlayers("all")[1]
end

function startBenchmark()
    if getRegion() == nil or hero() == nil then
        writeLog("warning", "startBenchmark: no hero in a region to measure")
        return
    end
    if benchmark.running then
        writeLog("warning", "startBenchmark: the benchmark runs already")
        return
    end
    benchmark.running = true
    local start = getObjectValue(hero(), "position")
    local x, y = start[1], start[2]
    clearOgreStatistics()
    for _, corner in ipairs({{x + 6, y}, {x + 6, y + 6}, {x, y + 6}, {x, y}}) do
        addUnitCommand(hero(), "walk", corner)
    end
    benchmark.monsters = {}
    for i = 1, 3 do
        local id = createObject("goblin", {x - 10 + 2 * i, y - 10})
        if id ~= 0 then
            table.insert(benchmark.monsters, id)
        end
    end
    timedExecute("finishBenchmark()", benchmark.duration)
end

function finishBenchmark()
    getOgreStatistics()
    if hero() ~= nil then
        clearUnitCommands(hero())
    end
    for _, id in ipairs(benchmark.monsters) do
        deleteObject(id)
    end
    benchmark.monsters = {}
    benchmark.running = false
end
