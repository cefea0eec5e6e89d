/*
 * Checks that a Creature's network parts and its text form read back into the same fields at data
 * versions 16 and 17. It also checks the status mask, command comparison, the death rules for
 * received states, the movement correction at the end of an action, and reads of cut records. fill
 * sets every carried field, and transfer writes the chosen parts from one creature and reads them
 * into another. A part counts as read back when the receiver writes the same bytes as the sender
 * for it. CreatureNetStateTest builds a filled server copy with the client's id and type for each
 * receive.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "netevent.h"
#include "packettestutil.h"
#include "regioncheck.h"

#include <cmath>

using namespace creaturetest;
using worldtest::readHead;

namespace
{
/// Every bit a creature's NetEvent can carry, with the bits of its object parts.
const int CREATURE_BITS[] = {
    GameObject::NETEVENT_TYPE,
    GameObject::NETEVENT_SHAPE,
    GameObject::NETEVENT_STATE,
    GameObject::NETEVENT_SPEED,
    Creature::NETEVENT_TIMERS,
    Creature::NETEVENT_COMMAND,
    Creature::NETEVENT_ACTION,
    Creature::NETEVENT_HEALTH,
    Creature::NETEVENT_HIT_TIME,
    Creature::NETEVENT_STATUS,
    Creature::NETEVENT_ATTACK_WALK_SPEED,
    Creature::NETEVENT_NEXT_COMMAND,
    Creature::NETEVENT_ABILITIES,
    Creature::NETEVENT_LEVEL,
    Creature::NETEVENT_SPECIAL_FLAGS,
    Creature::NETEVENT_EXPERIENCE,
    Creature::NETEVENT_TRADE,
    Creature::NETEVENT_DIALOGUE,
    Creature::NETEVENT_SPEECH,
    Creature::NETEVENT_REFNAME,
};

/// A creature with a distinct value in every field that its forms carry.
void fill(Creature& c)
{
    // Each field gets a value that differs from a fresh creature's default, so a part that drops
    // or misplaces a field writes different bytes after the round trip.
    c.setPosition(12.5f, 7.25f);
    c.setAngle(0.75f);
    c.setName(TranslatableString("Grim", "velmora"));
    c.setFraction(10002);
    c.setRace("orc");
    c.setFlag("angry");
    c.setRefName("grim_ref");
    Action action("attack");
    action.m_time = 1500;
    action.m_elapsedTime = 300;
    action.m_weaponKind = 2;
    c.setAction(action);
    c.getCommand().m_type = "walk";
    c.getCommand().m_goalX = 3;
    c.getCommand().m_goalY = 4;
    c.getCommand().m_goalObjectId = 77;
    c.getCommand().m_range = 2.5f;
    c.getCommand().m_flags = Command::REPEAT;
    c.getNextCommand().m_type = "attack";
    c.getNextCommand().m_goalObjectId = 78;
    BaseAttributes& base = c.getBaseAttr();
    base.m_level = 7;
    base.m_experience = 2500;
    base.m_maxHealth = 240;
    base.m_strength = 31;
    base.m_dexterity = 32;
    base.m_willpower = 33;
    base.m_magicPower = 34;
    base.m_stepLength = 1.25f;
    // The modified maximum (260) differs from the base one (240), so the text test can show that
    // the base maximum is taken from the modified value.
    c.getBaseAttrMod().m_maxHealth = 260;
    c.getBaseAttrMod().m_walkSpeed = 3000;
    c.getBaseAttrMod().m_attackSpeed = 1700;
    c.getBaseAttrMod().m_specialFlags = BaseAttributes::FIRESWORD | BaseAttributes::STATIC_SHIELD;
    CreatureAbility ability;
    ability.m_timerNr = 3;
    ability.m_time = 700;
    ability.m_timerValue = 9000;
    ability.m_rating = 2;
    // Both abilities get the same data, so the abilities test can check each one with the same
    // numbers.
    c.getBaseAttrMod().m_abilities["attack"] = ability;
    c.getBaseAttrMod().m_abilities["fireball"] = ability;
    c.getDynAttr().m_health = 123.5f;
    c.getDynAttr().m_experience = 99;
    c.getDynAttr().m_hitTime = 40;
    // Two status timers run, so the status part carries more than one mask bit and value.
    c.getDynAttr().m_statusTimer[STATUS_POISONED] = 5000;
    c.getDynAttr().m_statusTimer[STATUS_BURNING] = 700;
    // Timer i gets 100 * (i + 1) and its maximum 1000 * (i + 1): timer 1 is 200 and timer 8 is
    // 900, as checked after the full transfer.
    for (int i = 0; i < Creature::NR_TIMERS; ++i)
    {
        c.getTimers()[i] = 100.0f * (i + 1);
        c.getTimerMaxima()[i] = 1000.0f * (i + 1);
    }
    SpeakText text;
    text.m_text = TranslatableString("Hello", "velmora");
    text.m_emotion = "happy";
    text.m_time = 3000;
    text.m_inDialogue = true;
    c.setSpeakText(text);
    c.getSpeakText().m_elapsedTime = 250;
    c.setEmotionSet("orcs");
    c.setTradePartner(55);
    c.setTradePriceFactor(1.75f);
    c.setDialogueId(0);
}

// Writes only the parts named by bits, in the layout of the given version, and returns the
// payload. Tests compare these bytes between creatures and measure their sizes.
std::vector<unsigned char> netBytes(const Creature& c, int bits, int version)
{
    PacketRoundTrip packet(version);
    NetEvent event(NetEvent::OBJECT_CHANGED, bits, c.getId());
    c.writeNetEvent(&event, &packet.out());
    return packet.payload();
}

/// Sends the parts of the bits from one creature to the other; the reader must use up exactly the record.
void transfer(const Creature& from, Creature& to, int bits, int version = DATA_VERSION)
{
    // The reader is handed the same event as the writer, so it reads exactly the parts that were
    // written.
    PacketRoundTrip packet(version);
    NetEvent event(NetEvent::OBJECT_CHANGED, bits, from.getId());
    from.writeNetEvent(&event, &packet.out());
    ZEPHNetworkPacket& in = packet.in();
    to.processNetEvent(&event, &in);
    // If the reader reads more or fewer fields than the writer wrote, the packet either fails or
    // keeps leftover bytes, and one of these two checks catches it.
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(0, in.remaining());
}

// Serialises the whole creature in its text form, record head included, for byte comparison.
std::vector<unsigned char> textBytes(const Creature& c, int version)
{
    PacketRoundTrip packet(version);
    c.toString(&packet.out());
    return packet.payload();
}
} // namespace

// Each part goes alone to a fresh client. The client then writes that part back, and its bytes
// must match the server's, so every field of the part was read into the field it is written from.
TEST(CreatureFormsTest, EveryNetEventPartReadsBackIntoTheSameFields)
{
    for (int version : {16, 17})
    {
        TestCreature server(7, "MONSTER");
        fill(server);
        for (int bit : CREATURE_BITS)
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " bit 0x" << std::hex << bit);
            // A new client for each bit keeps one part from passing on fields that an earlier part
            // already filled.
            TestCreature client(7, "MONSTER");
            transfer(server, client, bit, version);
            EXPECT_EQ(netBytes(server, bit, version), netBytes(client, bit, version));
        }
    }
}

TEST(CreatureFormsTest, AllPartsTogetherStayInStep)
{
    // The OR of all the listed bits sends every part in one record.
    int all = 0;
    for (int bit : CREATURE_BITS)
        all |= bit;
    for (int version : {16, 17})
    {
        SCOPED_TRACE(version);
        TestCreature server(7, "MONSTER");
        fill(server);
        TestCreature client(7, "MONSTER");
        transfer(server, client, all, version);
        EXPECT_EQ("grim_ref", client.getRefName());
        EXPECT_EQ(55, client.getTradePartnerId());
        EXPECT_EQ("Hello", client.getSpeakText().m_text.getRawText());
        EXPECT_TRUE(client.getSpeakText().m_inDialogue);
        EXPECT_EQ(34, client.getBaseAttr().m_magicPower);
        EXPECT_EQ(99.0f, client.getDynAttr().m_experience);
        // Timer 1 is 100 * (1 + 1) = 200 from fill.
        EXPECT_EQ(200.0f, client.getTimers()[1]);
        // Version 16 carries two ability timers, 17 and later nine.
        EXPECT_EQ(version >= 17 ? 900.0f : 0.0f, client.getTimers()[8]);
    }
    TestCreature c(7, "MONSTER");
    fill(c);
    // Version 17 carries 7 more timers than version 16 (9 against 2), so the version-17 timers
    // part is 7 * 2 * 4 = 56 bytes longer.
    EXPECT_EQ(7u * 2 * 4,
              netBytes(c, Creature::NETEVENT_TIMERS, 17).size() - netBytes(c, Creature::NETEVENT_TIMERS, 16).size());
}

// The client already holds the modified speed, flags, maximum health and health that the server
// set. An abilities record must keep these and replace only the ability data.
TEST(CreatureFormsTest, AnAbilitiesEventKeepsTheModifiedValuesTheServerSent)
{
    TestCreature server(7, "MONSTER");
    fill(server);
    TestCreature client(7, "MONSTER");
    // Hasted, with a fire sword and a burning attack, as the server's last update left it.
    BaseAttributes& shown = client.getBaseAttrMod();
    shown.m_walkSpeed = 3000;
    shown.m_attackSpeed = 1700;
    shown.m_specialFlags = BaseAttributes::FIRESWORD;
    shown.m_maxHealth = 260;
    // The record does not carry this rating, so it must survive as 0.5.
    shown.m_abilities["attack"].m_allTargetRating = 0.5f;
    client.getDynAttr().m_health = 200;

    transfer(server, client, Creature::NETEVENT_ABILITIES);
    EXPECT_EQ(3000, shown.m_walkSpeed);
    EXPECT_EQ(1700, shown.m_attackSpeed);
    EXPECT_EQ(static_cast<unsigned int>(BaseAttributes::FIRESWORD), shown.m_specialFlags);
    EXPECT_EQ(260.0f, shown.m_maxHealth);
    EXPECT_EQ(200.0f, client.getDynAttr().m_health);
    // The abilities present after the read are exactly the server's two: attack and fireball.
    ASSERT_EQ(2u, shown.m_abilities.size());
    for (const char* name : {"attack", "fireball"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(3, shown.m_abilities[name].m_timerNr);
        EXPECT_EQ(9000.0f, shown.m_abilities[name].m_timerValue);
        EXPECT_EQ(2.0f, shown.m_abilities[name].m_rating);
        // Learned for good: a later rebuild on this side keeps them.
        EXPECT_EQ(700.0f, client.getBaseAttr().m_abilities[name].m_time);
    }
    // What the record does not carry stays as this side had it.
    EXPECT_EQ(0.5f, shown.m_abilities["attack"].m_allTargetRating);
}

// Writes the text form, reads its head to build a copy of the same id and type, then reads the
// rest into the copy. The copy must use up the record and write identical bytes.
TEST(CreatureFormsTest, TheTextFormReadsBackAtVersions16And17)
{
    for (int version : {16, 17})
    {
        SCOPED_TRACE(version);
        TestCreature original(7, "MONSTER");
        fill(original);
        PacketRoundTrip packet(version);
        original.toString(&packet.out());
        ZEPHNetworkPacket& in = packet.in();
        // readHead consumes the id and type that start the record, so fromString begins at the
        // creature's own fields.
        worldtest::RecordHead head = readHead(in);
        EXPECT_EQ(7, head.m_id);
        TestCreature copy(head.m_id, head.m_type);
        copy.fromString(&in);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(0, in.remaining());
        EXPECT_EQ(textBytes(original, version), textBytes(copy, version));
        // The base maximum follows the modified one; abilities keep no rating.
        EXPECT_EQ(260.0f, copy.getBaseAttr().m_maxHealth);
        EXPECT_EQ(0.0f, copy.getBaseAttrMod().m_abilities["attack"].m_rating);
        EXPECT_EQ(5000.0f, copy.getDynAttr().m_statusTimer[STATUS_POISONED]);
    }
}

// The status part starts with a mask byte. With no timer running it is that single zero byte. With
// one running it has the frozen status's bit and one 4-byte value: 5 bytes.
TEST(CreatureFormsTest, StatusMaskNamesOnlyRunningTimers)
{
    TestCreature c(7, "MONSTER");
    EXPECT_EQ(std::vector<unsigned char>{0}, netBytes(c, Creature::NETEVENT_STATUS, DATA_VERSION));
    c.getDynAttr().m_statusTimer[STATUS_FROZEN] = 2.0f;
    std::vector<unsigned char> bytes = netBytes(c, Creature::NETEVENT_STATUS, DATA_VERSION);
    ASSERT_EQ(5u, bytes.size());
    EXPECT_EQ(0x40, bytes[0]);
}

// The != operator compares only the type and the goal (x, y and object id). Range and flags differ
// between a and b, yet the two compare equal.
TEST(CreatureFormsTest, CommandComparesActionAndGoalOnly)
{
    Command a;
    a.m_type = "walk";
    a.m_goalX = 1;
    Command b = a;
    b.m_range = 7;
    b.m_flags = Command::REPEAT;
    EXPECT_FALSE(a != b);
    // Each lambda changes exactly one compared field, and each change alone must make the commands
    // differ.
    const std::function<void(Command&)> changes[] = {
        [](Command& c) { c.m_type = "attack"; },
        [](Command& c) { c.m_goalX = 2; },
        [](Command& c) { c.m_goalY = 2; },
        [](Command& c) { c.m_goalObjectId = 2; },
    };
    for (const auto& change : changes)
    {
        Command c = a;
        change(c);
        EXPECT_TRUE(a != c);
    }
    // The speed factor stays local: a read command starts at 1.
    a.m_speedFactor = 3;
    PacketRoundTrip packet;
    a.toString(&packet.out());
    Command read;
    // Starting the reader at 5 shows that fromString sets the factor to 1 rather than leaving the
    // old value.
    read.m_speedFactor = 5;
    EXPECT_TRUE(read.fromString(&packet.in()));
    EXPECT_EQ(1.0f, read.m_speedFactor);
    EXPECT_EQ(Command::REPEAT, b.m_flags);
}

class CreatureNetStateTest : public CreatureFixture
{
protected:
    // The server copy shares the client's id and type, is filled, then adjusted by serverSetup
    // before its parts are sent.
    void receive(Creature& client, int bits, const std::function<void(Creature&)>& serverSetup)
    {
        TestCreature server(client.getId(), client.getType());
        fill(server);
        serverSetup(server);
        transfer(server, client, bits);
    }
};

TEST_F(CreatureNetStateTest, ReceivedStatesFollowTheDeathRules)
{
    // A received waiting or quit state becomes active. Dying and dead are kept and start the
    // death, and inactive is kept.
    const struct
    {
        int received;
        int expected;
        bool dies;
    } cases[] = {
        {GameObject::STATE_REGION_DATA_WAITING, GameObject::STATE_ACTIVE, false},
        {GameObject::STATE_QUIT, GameObject::STATE_ACTIVE, false},
        {GameObject::STATE_DIEING, GameObject::STATE_DIEING, true},
        {GameObject::STATE_DEAD, GameObject::STATE_DEAD, true},
        {GameObject::STATE_INACTIVE, GameObject::STATE_INACTIVE, false},
        // No creature is static: the state is refused with one Warning.
        {GameObject::STATE_STATIC, GameObject::STATE_ACTIVE, false},
    };
    int id = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.received);
        // A fresh creature with a new id for each case. Clearing the triggers first means only
        // this receive's triggers are compared.
        TestCreature* client = spawn(++id, "MONSTER", 2);
        clearTriggers();
        LogCapture log(LOGLEVEL_WARNING);
        receive(*client, GameObject::NETEVENT_STATE, [&](Creature& s) { s.setState(c.received); });
        EXPECT_EQ(c.expected, client->getState());
        // The refusal warning appears once, and only in the static case.
        EXPECT_EQ(c.received == GameObject::STATE_STATIC ? 1u : 0u, log.count("cannot be in state 10"));
        // Only dying and dead fire exactly one unit_die trigger and set the die action. The other
        // states leave noaction.
        EXPECT_EQ(c.dies, triggerTypes() == std::vector<std::string>{"unit_die"});
        EXPECT_EQ(c.dies ? "die" : "noaction", client->getAction().m_type);
        // The region's bookkeeping must agree with the creature's new state after each case.
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
    // Back to life: filed among the living again.
    TestCreature* client = spawn(++id, "MONSTER", 2);
    // Dead first, then active: the second receive must file the creature among the living again
    // without breaking the region.
    receive(*client, GameObject::NETEVENT_STATE, [](Creature& s) { s.setState(GameObject::STATE_DEAD); });
    receive(*client, GameObject::NETEVENT_STATE, [](Creature& s) { s.setState(GameObject::STATE_ACTIVE); });
    EXPECT_EQ(GameObject::STATE_ACTIVE, client->getState());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

// A player told it is static stays a player of its state: the region it stands in never owns it.
TEST_F(CreatureNetStateTest, APlayerIsNeverStatic)
{
    // The player is handed to the World and then placed in the region, so the region must not take
    // ownership when told the player is static.
    Player* player = worldtest::newPlayer(200);
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT);
    ASSERT_TRUE(m_region->insertObject(player, 20.0f, 20.0f));
    LogCapture log(LOGLEVEL_WARNING);
    TestCreature server(player->getId(), "PLAYER");
    fill(server);
    server.setState(GameObject::STATE_STATIC);
    transfer(server, *player, GameObject::NETEVENT_STATE);
    EXPECT_EQ(GameObject::STATE_ACTIVE, player->getState());
    EXPECT_EQ(1u, log.count("cannot be in state 10"));
    EXPECT_FALSE(m_region->isOwned(player));
    // A host that says it without end fills no log: a few lines in an interval of game time.
    for (int i = 0; i < 10; ++i)
        transfer(server, *player, GameObject::NETEVENT_STATE);
    // After 11 refusals, the warning count stops at the throttle's limit per interval.
    EXPECT_EQ(static_cast<size_t>(logging::LogThrottle::LINES_PER_INTERVAL), log.count("cannot be in state 10"));
    EXPECT_EQ(GameObject::STATE_ACTIVE, player->getState());

    // Taken out and in again, as on a region change, it is still the World's alone.
    ASSERT_TRUE(m_region->removeObject(player));
    ASSERT_TRUE(m_region->insertObject(player, 20.0f, 20.0f));
    EXPECT_FALSE(m_region->isOwned(player));
    EXPECT_TRUE(regioncheck::isConsistent(*World::getWorld()));
}

// The client stands at (20, 20). The server is at (15, 20), walking at 0.01 units per ms.
TEST_F(CreatureNetStateTest, MovementCorrectionStaysFiniteAtTheEndOfAnAction)
{
    const struct
    {
        const char* name;
        float time;
        float elapsed;
        Vector expected;
    } cases[] = {
        // 500 ms left at 0.01 units per ms: the goal lies 5 units ahead.
        {"time left: speed towards the goal", 1500, 1000, Vector(20, 20)},
        {"no time left: placed at the goal", 1000, 1000, Vector(15, 20)},
    };
    int id = 200;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCreature* client = spawn(++id, "MONSTER", 2, 20, 20);
        receive(*client, Creature::NETEVENT_ACTION | GameObject::NETEVENT_SPEED,
                [&](Creature& s)
                {
                    s.setPosition(15, 20);
                    Action walk("walk");
                    walk.m_time = c.time;
                    walk.m_elapsedTime = c.elapsed;
                    s.setAction(walk);
                    s.setSpeed(Vector(0.01f, 0));
                });
        const Vector& p = client->getPosition();
        const Vector& v = client->getSpeed();
        EXPECT_TRUE(std::isfinite(p.m_x) && std::isfinite(p.m_y) && std::isfinite(v.m_x) && std::isfinite(v.m_y));
        // With time left the goal is (20, 20), where the client already stands, so it keeps its
        // place with zero speed. With none left it is placed at the server's (15, 20).
        if (c.elapsed < c.time)
        {
            // Already at the goal: it waits there.
            EXPECT_EQ(c.expected, p);
            EXPECT_NEAR(0.0f, v.getLength(), 1e-6);
        }
        else
        {
            EXPECT_NEAR(c.expected.m_x, p.m_x, 1e-4);
            EXPECT_NEAR(c.expected.m_y, p.m_y, 1e-4);
        }
    }
}

// Reads every shorter prefix of the text form and of the full network record into a fresh copy.
// Position and speed must stay finite whatever the read left unfinished.
TEST(CreatureFormsTest, CutRecordsDoNoHarm)
{
    TestCreature original(7, "MONSTER");
    fill(original);
    int all = 0;
    for (int bit : CREATURE_BITS)
        all |= bit;
    const std::vector<unsigned char> text = textBytes(original, DATA_VERSION);
    const std::vector<unsigned char> net = netBytes(original, all, DATA_VERSION);
    for (size_t length = 0; length < text.size(); ++length)
    {
        PacketRoundTrip packet;
        original.toString(&packet.out());
        // The reader sees only the first length bytes of the record.
        ZEPHNetworkPacket& in = packet.in(static_cast<int>(length));
        TestCreature copy(7, "MONSTER");
        // The head is read only to move past it, because the copy is built with the known id and
        // type.
        readHead(in);
        copy.fromString(&in);
        EXPECT_TRUE(std::isfinite(copy.getPosition().m_x) && std::isfinite(copy.getSpeed().m_x)) << length;
    }
    for (size_t length = 0; length < net.size(); ++length)
    {
        PacketRoundTrip packet;
        NetEvent event(NetEvent::OBJECT_CHANGED, all, 7);
        original.writeNetEvent(&event, &packet.out());
        TestCreature copy(7, "MONSTER");
        ZEPHNetworkPacket& in = packet.in(static_cast<int>(length));
        copy.processNetEvent(&event, &in);
        EXPECT_TRUE(std::isfinite(copy.getPosition().m_x) && std::isfinite(copy.getSpeed().m_x)) << length;
    }
}
