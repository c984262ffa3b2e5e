// What the print service's answers about a printer and a job mean for the
// user, each rule given the facts an answer would carry: no spooler, no
// print service's library.
#include "printstates.h"

#include <QList>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform::printing;
using Outcome = platform::PrintResult::Outcome;

// Column values pass through QVariant between a data function and its test, so the types used as
// columns are declared to Qt's metatype system here, at global scope as the macro requires.
Q_DECLARE_METATYPE(JobState)
Q_DECLARE_METATYPE(PrinterState)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Created)
Q_DECLARE_METATYPE(JobNews)

namespace {

// Keeps order and duplicates and turns each entry into UTF-8; an empty list gives an empty vector,
// which the rules take as nothing reported.
std::vector<std::string> strings(const QStringList& list)
{
    std::vector<std::string> all;
    for (const QString& one : list)
        all.push_back(one.toStdString());
    return all;
}

// Stands for a plain refusal, apart from the ipp:: codes that have a meaning of their own, such as
// ipp::notFound in jobNews and ipp::notAuthenticated in wantsPassword.
constexpr int refusedStatus = 0x0400; // client-error-bad-request
constexpr int noAnswerStatus = 0x0500;

} // namespace

// One printer of a class, as it answers when asked after.
struct Member {
    // False makes the lookup in aJobJustTaken return an empty optional, so the state and message
    // below do not reach takenState for that member.
    bool answers = true;
    PrinterState state = PrinterState::Idle;
    QString message;
};
// Stands after the struct because the macro needs the complete type. With Member declared, Qt can
// also carry QList<Member>, the type of the "members" column.
Q_DECLARE_METATYPE(Member)

class TestPrintStates : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first, then calls the slot of the same name once for
    // each row, where QFETCH reads that row's cells by column name.
    void blockingReasons_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("blocks");

        // clang-format off
        QTest::newRow("switched off")                    << u"offline"_s                     << true;
        // A reason may end in a severity, -report, -warning or -error, and the keyword before it
        // must still be recognised: "offline-report" has to count just as "offline" does.
        QTest::newRow("switched off, as a report")       << u"offline-report"_s              << true;
        QTest::newRow("unreachable")                     << u"connecting-to-device"_s        << true;
        QTest::newRow("timed out, as a warning")         << u"timed-out-warning"_s           << true;
        QTest::newRow("out of paper")                    << u"media-empty-warning"_s         << true;
        QTest::newRow("jammed")                          << u"media-jam-error"_s             << true;
        QTest::newRow("door open")                       << u"door-open-report"_s            << true;
        QTest::newRow("output tray full")                << u"output-area-full"_s            << true;
        // This keyword blocks because of its -error ending, whatever comes before it, so a reason
        // the rule has no entry for still counts when it is severe.
        QTest::newRow("any reason of error severity")    << u"cups-missing-filter-error"_s   << true;
        // Has the same ending as "media-empty-warning" above but the opposite answer: for a
        // warning the keyword decides, not the severity.
        QTest::newRow("low toner only warns")            << u"toner-low-warning"_s           << false;
        // A paused printer is recognised by its Stopped state instead, as the row "the printer
        // stopped under the job" in the next table shows.
        QTest::newRow("paused is told as held")          << u"paused"_s                      << false;
        QTest::newRow("none")                            << u"none"_s                        << false;
        // Begins with a blocking keyword, but "-partly" is no severity, so the whole word has to
        // match; a mere prefix test would wrongly block here.
        QTest::newRow("a blocking word inside another")  << u"offline-partly"_s              << false;
        // Taking the severity off leaves an empty keyword, which must match nothing.
        QTest::newRow("a severity alone")                << u"-warning"_s                    << false;
        // clang-format on
    }
    void blockingReasons()
    {
        QFETCH(QString, reason);
        QFETCH(bool, blocks);
        QCOMPARE(blocksPrinting(reason.toStdString()), blocks);
    }

    // Whether the user hears that a job has not printed, and with which
    // words, from the job's and the printer's state and how long it waited.
    void whatTheUserIsToldOfAJobNotPrinting_data()
    {
        QTest::addColumn<JobState>("jobState");
        QTest::addColumn<QStringList>("jobReasons");
        QTest::addColumn<QString>("jobMessage");
        QTest::addColumn<PrinterState>("printerState");
        QTest::addColumn<QStringList>("printerReasons");
        QTest::addColumn<QString>("printerMessage");
        // The three flags say how long the job and its printer have been waited on and whether the
        // user already knows of the hold. The rule gets them as plain facts, so no row depends on
        // a clock.
        QTest::addColumn<bool>("longTaken");
        QTest::addColumn<bool>("longSilent");
        QTest::addColumn<bool>("toldHeld");
        // Kept apart from the words, since being told with nothing to quote and not being told at
        // all would both show as an empty string.
        QTest::addColumn<bool>("told");
        QTest::addColumn<QString>("words");

        // An empty list, not the keyword "none" that a service may report; the first row below
        // lists that keyword itself and expects it to be left out of the words.
        const QStringList none;
        const JobState held = JobState::Held;
        const JobState pending = JobState::Pending;
        const JobState processing = JobState::Processing;
        const PrinterState idle = PrinterState::Idle;
        const PrinterState busy = PrinterState::Processing;
        const PrinterState stopped = PrinterState::Stopped;
        // clang-format off
        // Told at once.
        QTest::newRow("held back by the print service, its reasons")
            << held << QStringList{u"none"_s, u"job-hold-until-specified"_s, u"job-printing"_s} << u""_s
            << idle << none << u""_s << false << false << false << true << u"job-hold-until-specified"_s;
        // With no message and no reasons on the job, the printer's message is the next source. In
        // the row above there is no message at all, so the job's reasons are quoted, less "none"
        // and "job-printing".
        QTest::newRow("held back, the printer's words")
            << held << none << u""_s << idle << none << u"Unable to send data to printer."_s
            << false << false << false << true << u"Unable to send data to printer."_s;
        // The Stopped state is enough by itself: no flag is set, and "paused" is not a blocking
        // reason.
        QTest::newRow("the printer stopped under the job")
            << pending << none << u""_s << stopped << QStringList{u"paused"_s} << u"Stopped by the operator"_s
            << false << false << false << true << u"Stopped by the operator"_s;
        // A reason of error severity is told at once, with longTaken still false, while a blocking
        // report such as "offline-report" has to wait. The words name the error alone;
        // "toner-low-warning" is left out.
        QTest::newRow("an error reason, its keyword")
            << processing << none << u""_s << busy << QStringList{u"toner-low-warning"_s, u"cups-missing-filter-error"_s}
            << u""_s << false << false << false << true << u"cups-missing-filter-error"_s;
        // All three sources are present here: the job's message, the printer's message and a
        // keyword. The job's own comes first.
        QTest::newRow("an error reason, the job's words first")
            << processing << none << u"Filter failed"_s << busy << QStringList{u"cups-missing-filter-error"_s}
            << u"Check the driver"_s << false << false << false << true << u"Filter failed"_s;
        // Not yet, or not at all.
        QTest::newRow("switched off, not long taken")
            << processing << none << u""_s << busy << QStringList{u"offline-report"_s} << u""_s
            << false << false << false << false << u""_s;
        // The same stopped printer as above, now with toldHeld set. That silences it even though
        // both waiting flags are true, so the user does not hear of one pause twice.
        QTest::newRow("a paused printer the user was told of")
            << pending << none << u""_s << stopped << QStringList{u"paused"_s} << u"Paused"_s
            << true << true << true << false << u""_s;
        // A long wait does not turn a harmless warning into a cause: the printer is processing,
        // nothing blocks and it has not been silent for long.
        QTest::newRow("a warning that does not block, long taken")
            << processing << none << u""_s << busy << QStringList{u"toner-low-warning"_s} << u""_s
            << true << false << false << false << u""_s;
        // A message on the job is not a complaint in itself. As long as longSilent is false,
        // "Printing page 3" counts as progress, however long ago the job was taken.
        QTest::newRow("printing with progress, long taken")
            << processing << none << u"Printing page 3"_s << busy << none << u""_s
            << true << false << false << false << u""_s;
        // A job may well sit for a moment before an idle printer starts on it, so this pairing is
        // told after a long wait, as in the later row that differs in longTaken.
        QTest::newRow("waiting on an idle printer, not long taken")
            << pending << none << u""_s << idle << none << u""_s << false << false << false << false << u""_s;
        // Silence without longTaken is not enough; both flags are needed before a processing job
        // with no blocking reason is reported.
        QTest::newRow("silent, not long taken")
            << processing << none << u""_s << busy << none << u""_s << false << true << false << false << u""_s;
        // Told once the job has long been taken.
        QTest::newRow("switched off and unreachable, long taken: the blocking reasons")
            << processing << none << u""_s << busy
            << QStringList{u"offline-report"_s, u"toner-low-warning"_s, u"connecting-to-device"_s} << u""_s
            << true << false << false << true << u"offline-report, connecting-to-device"_s;
        // The printer's message wins over the keyword "media-empty-warning". The row above has no
        // message, so its blocking keywords are joined with a comma in the order reported, and
        // "toner-low-warning" between them is dropped.
        QTest::newRow("out of paper, long taken: the printer's words")
            << processing << none << u""_s << busy << QStringList{u"media-empty-warning"_s} << u"Load paper"_s
            << true << false << false << true << u"Load paper"_s;
        // Nothing blocks and nobody left a message, so the job's own reason keyword is the last
        // thing left to quote.
        QTest::newRow("waiting on an idle printer with nothing else, long taken")
            << pending << QStringList{u"job-incoming"_s} << u""_s << idle << none << u""_s
            << true << false << false << true << u"job-incoming"_s;
        // Differs from the progress row above in longSilent. The job's last message, which counted
        // as progress there, is now quoted as the point where it got stuck.
        QTest::newRow("a printer long silent on the job it has")
            << processing << none << u"Printing page 1"_s << busy << none << u""_s
            << true << true << false << true << u"Printing page 1"_s;
        // clang-format on
    }
    void whatTheUserIsToldOfAJobNotPrinting()
    {
        QFETCH(JobState, jobState);
        QFETCH(QStringList, jobReasons);
        QFETCH(QString, jobMessage);
        QFETCH(PrinterState, printerState);
        QFETCH(QStringList, printerReasons);
        QFETCH(QString, printerMessage);
        // These three are handed to notPrinting by position in a braced list. All are bool, so a
        // changed order would still compile and would test other cases than the rows describe.
        QFETCH(bool, longTaken);
        QFETCH(bool, longSilent);
        QFETCH(bool, toldHeld);
        QFETCH(bool, told);
        QFETCH(QString, words);

        // Fields that no column covers keep their defaults, so a row's outcome rests on the values
        // it lists.
        JobFacts job;
        job.state = jobState;
        job.reasons = strings(jobReasons);
        job.message = jobMessage.toStdString();
        PrinterFacts printer;
        printer.state = printerState;
        printer.reasons = strings(printerReasons);
        printer.message = printerMessage.toStdString();
        // Asked again, the printer says what it said.
        const std::optional<std::string> why =
            notPrinting(job, printer, {longTaken, longSilent, toldHeld}, [&printer] { return printer.message; });
        // Checked before the words, because value_or turns "not told" into an empty string and the
        // comparison below could not tell the two apart.
        QCOMPARE(why.has_value(), told);
        QCOMPARE(QString::fromStdString(why.value_or("")), words);
    }

    // The words on a job that did not complete: the printer is asked for its
    // own only when the job carries none.
    void reasonOfAJobThatDidNotComplete_data()
    {
        QTest::addColumn<QString>("jobMessage");
        QTest::addColumn<QString>("printerMessage");
        QTest::addColumn<QStringList>("jobReasons");
        QTest::addColumn<QString>("words");
        // Whether the callback ran at all. Asking costs a question to the printer, so it must not
        // happen when the job already has a message.
        QTest::addColumn<bool>("printerAsked");

        // clang-format off
        QTest::newRow("the job's message")
            << u"Media jam in tray 2"_s << u"Ready"_s << QStringList{u"job-stopped"_s} << u"Media jam in tray 2"_s << false;
        // The job's message is empty, so the printer's fresh answer is used, ahead of the keyword
        // "job-stopped".
        QTest::newRow("the printer's, asked now")
            << u""_s << u"Cover open"_s << QStringList{u"job-stopped"_s} << u"Cover open"_s << true;
        // Both messages are empty, so the reasons are left. "none", "job-printing" and
        // "job-stopped" tell the user nothing new and are dropped; the other two are joined with a
        // comma in their order.
        QTest::newRow("the keywords that say more than the state")
            << u""_s << u""_s
            << QStringList{u"none"_s, u"job-canceled-at-device"_s, u"job-printing"_s, u"job-stopped"_s,
                           u"printer-stopped"_s}
            << u"job-canceled-at-device, printer-stopped"_s << true;
        // Every keyword here is dropped, so the result is an empty string. The printer has still
        // been asked, since its words come before the keywords.
        QTest::newRow("nothing said")
            << u""_s << u""_s << QStringList{u"none"_s, u"job-stopped"_s} << u""_s << true;
        // clang-format on
    }
    void reasonOfAJobThatDidNotComplete()
    {
        QFETCH(QString, jobMessage);
        QFETCH(QString, printerMessage);
        QFETCH(QStringList, jobReasons);
        QFETCH(QString, words);
        QFETCH(bool, printerAsked);

        JobFacts job;
        job.message = jobMessage.toStdString();
        job.reasons = strings(jobReasons);
        // Set from inside the callback, which captures it by reference. It records that the
        // printer was asked, not how often.
        bool asked = false;
        const std::string reason = endedReason(job, [&] {
            asked = true;
            return printerMessage.toStdString();
        });
        QCOMPARE(QString::fromStdString(reason), words);
        QCOMPARE(asked, printerAsked);
    }

    // What the user is told of a job just taken, from its printer's state;
    // a class's printers are asked after one by one until one would print.
    void aJobJustTaken_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<PrinterState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("reason");
        // How many members, counted from the first, are asked before the answer is settled; the
        // test turns it into the exact list of indexes it expects.
        QTest::addColumn<int>("membersAsked");

        const QList<Member> none;
        const Member paused{true, PrinterState::Stopped, u""_s};
        const Member pausedSaying{true, PrinterState::Stopped, u"Paused for toner"_s};
        const Member idle{true, PrinterState::Idle, u""_s};
        // Its Stopped state is a decoy: the member gives no answer, so the state must not count as
        // a pause.
        const Member silent{false, PrinterState::Stopped, u""_s};
        // clang-format off
        QTest::newRow("no answer: it prints")
            << false << PrinterState::Stopped << u""_s << none << Outcome::Printed << u""_s << 0;
        QTest::newRow("an idle printer")
            << true << PrinterState::Idle << u""_s << none << Outcome::Printed << u""_s << 0;
        // A busy printer will come to the job in turn, so it is treated like an idle one.
        QTest::newRow("a busy printer")
            << true << PrinterState::Processing << u""_s << none << Outcome::Printed << u""_s << 0;
        QTest::newRow("a paused printer, its words")
            << true << PrinterState::Stopped << u"Paused by lp"_s << none << Outcome::Held << u"Paused by lp"_s << 0;
        // The class itself is stopped, which settles it: the idle member is not asked, and the
        // outcome is Held, not ClassHeld.
        QTest::newRow("a paused class, not asked further")
            << true << PrinterState::Stopped << u""_s << QList<Member>{idle} << Outcome::Held << u""_s << 0;
        // All three are paused, so all three have to be asked. The first has no message, so the
        // second's words become the reason.
        QTest::newRow("a class whose printers are all paused, the first words")
            << true << PrinterState::Idle << u""_s << QList<Member>{paused, pausedSaying, paused}
            << Outcome::ClassHeld << u"Paused for toner"_s << 3;
        // The search ends at the idle member with index 1, so two are asked and the last is left
        // alone.
        QTest::newRow("a class with one printer that prints")
            << true << PrinterState::Idle << u""_s << QList<Member>{paused, idle, paused}
            << Outcome::Printed << u""_s << 2;
        // Silence is no proof of a pause, so it counts as a printer that would print. The search
        // ends there with one asked, and the paused member after it does not matter.
        QTest::newRow("a class with a printer that does not answer")
            << true << PrinterState::Idle << u""_s << QList<Member>{silent, paused}
            << Outcome::Printed << u""_s << 1;
        // clang-format on
    }
    void aJobJustTaken()
    {
        QFETCH(bool, answers);
        QFETCH(PrinterState, state);
        QFETCH(QString, message);
        QFETCH(QList<Member>, members);
        QFETCH(Outcome, outcome);
        QFETCH(QString, reason);
        QFETCH(int, membersAsked);

        // Left empty when the printer gives no answer. The first row sets Stopped beside answers =
        // false, to show that the state is then ignored and the job reported as printed.
        std::optional<PrinterFacts> printer;
        if (answers) {
            printer.emplace();
            printer->state = state;
            printer->message = message.toStdString();
            // Each member's address ends in its index, so that the callback can find the right
            // Member from the URI alone.
            for (int i = 0; i < members.size(); ++i)
                printer->members.push_back("ipp://localhost/printers/member" + std::to_string(i));
        }
        QList<int> asked;
        const platform::PrintResult result = takenState(printer, [&](const std::string& uri) {
            const int which = std::stoi(uri.substr(uri.rfind("member") + 6));
            // Noted before the answer is made, so that a member that stays silent counts as asked
            // too.
            asked.append(which);
            const Member& member = members.at(which);
            // Stays empty for a silent member, which is how takenState learns that no answer came.
            std::optional<PrinterFacts> facts;
            if (member.answers) {
                facts.emplace();
                facts->state = member.state;
                facts->message = member.message.toStdString();
            }
            return facts;
        });
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.reason, reason);
        // In the class's order, each once.
        QList<int> inOrder;
        // For membersAsked = 2 this builds {0, 1}, and for 0 an empty list. Comparing whole lists
        // catches a skipped, repeated or extra question as well as a wrong count.
        for (int i = 0; i < membersAsked; ++i)
            inOrder.append(i);
        QCOMPARE(asked, inOrder);
    }

    void whetherThePrinterHoldsJobs_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QStringList>("holds");
        QTest::addColumn<QList<int>>("operations");
        QTest::addColumn<bool>("holdsJobs");

        // An operation that has nothing to do with holding, so that a list without a release is
        // not simply an empty list.
        const int printJob = 0x0002;
        // "indefinite" stands in the middle, so the rule has to search the list and not just look
        // at one end.
        const QStringList holdsIndefinitely{u"no-hold"_s, u"indefinite"_s, u"day-time"_s};
        // clang-format off
        QTest::newRow("no answer: the hold is asked for")
            << false << QStringList() << QList<int>() << true;
        QTest::newRow("an indefinite hold and a release")
            << true << holdsIndefinitely << QList<int>{printJob, ipp::releaseJob} << true;
        // Holding without a release would leave the job stuck, so both abilities must be listed:
        // this row lacks the operation, the next one the hold.
        QTest::newRow("no release")
            << true << holdsIndefinitely << QList<int>{printJob} << false;
        QTest::newRow("no indefinite hold")
            << true << QStringList{u"no-hold"_s} << QList<int>{printJob, ipp::releaseJob} << false;
        // The printer answered and named neither ability, which means no. That differs from the
        // first row, where no answer came and the hold is tried anyway.
        QTest::newRow("nothing listed")
            << true << QStringList() << QList<int>() << false;
        // clang-format on
    }
    void whetherThePrinterHoldsJobs()
    {
        QFETCH(bool, answers);
        QFETCH(QStringList, holds);
        QFETCH(QList<int>, operations);
        QFETCH(bool, holdsJobs);

        std::optional<PrinterFacts> printer;
        if (answers) {
            printer.emplace();
            printer->holds = strings(holds);
            printer->operations.assign(operations.begin(), operations.end());
        }
        // The full qualification is needed because the local bool fetched above has the same name
        // and hides the function.
        QCOMPARE(platform::printing::holdsJobs(printer), holdsJobs);
    }

    // A hold saved for the printer keeps the job, and the user is told which
    // setting does.
    void aSavedHold_data()
    {
        // Tells a printer with no saved setting from one whose setting has a value; the test turns
        // false into an empty optional.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<Outcome>("outcome");

        // clang-format off
        QTest::newRow("none saved")       << false << u""_s           << false << Outcome::Printed;
        // A saved "no-hold" is a setting that holds nothing, so it has to give the same answer as
        // no setting.
        QTest::newRow("no-hold saved")    << true  << u"no-hold"_s    << false << Outcome::Printed;
        // This value waits for someone to release the job, so it gets its own outcome. A named
        // period or a clock time, as in the two rows below, ends by itself.
        QTest::newRow("until released")   << true  << u"indefinite"_s << true  << Outcome::HeldUntilReleased;
        QTest::newRow("until the night")  << true  << u"night"_s      << true  << Outcome::HeldBySetting;
        QTest::newRow("until a time")     << true  << u"23:30:00"_s   << true  << Outcome::HeldBySetting;
        // clang-format on
    }
    void aSavedHold()
    {
        QFETCH(bool, saved);
        QFETCH(QString, hold);
        QFETCH(bool, holds);
        QFETCH(Outcome, outcome);

        const std::optional<std::string> savedHold = saved ? std::optional(hold.toStdString()) : std::nullopt;
        QCOMPARE(holdsBySetting(savedHold), holds);
        // Without a hold there is nothing more to check, and in the first row savedHold is empty,
        // so the dereference below would be undefined. The outcome cell of such rows is therefore
        // not compared.
        if (!holds)
            return;
        const platform::PrintResult told = heldBySetting(*savedHold);
        QCOMPARE(told.outcome, outcome);
        // The reason names the setting with its value, for example "job-hold-until=night", so the
        // user can see what keeps the job.
        QCOMPARE(told.reason, u"job-hold-until="_s + hold);
    }

    void whatACreateJobAnswerMeans_data()
    {
        // 0 stands for an answer that carried no job number.
        QTest::addColumn<int>("job");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answerLost");
        QTest::addColumn<bool>("givenUp");
        QTest::addColumn<Created>("created");

        // clang-format off
        QTest::newRow("taken")                              << 7 << 0x0000                      << false << false << Created::Taken;
        // Of the two success codes that carry a remark, this one still counts as plainly taken;
        // the one in the next row, about attributes set aside, is reported as a change.
        QTest::newRow("taken, conflicting attributes")      << 7 << ipp::okConflicting          << false << false << Created::Taken;
        QTest::newRow("taken, attributes set aside")        << 7 << ipp::okIgnoredOrSubstituted << false << false << Created::TakenWithChanges;
        // The status is the same as in the next row, and the number alone separates them: 7 gives
        // RefusedNumbered, 0 gives Refused.
        QTest::newRow("refused, with a number")             << 7 << refusedStatus               << false << false << Created::RefusedNumbered;
        QTest::newRow("refused")                            << 0 << refusedStatus               << false << false << Created::Refused;
        // Success needs a number as well: without one there is no job to follow or release, so the
        // answer counts as a refusal.
        QTest::newRow("a yes without a number")             << 0 << 0x0000                      << false << false << Created::Refused;
        // A lost answer says nothing about whether the service made the job, so the result must
        // stay open rather than become a refusal.
        QTest::newRow("the answer lost")                    << 0 << noAnswerStatus              << true  << false << Created::PerhapsMade;
        // Same number and status as the "refused" row. Setting givenUp alone changes the result,
        // because the request may have got through before it was dropped.
        QTest::newRow("given up on while it was asked")     << 0 << refusedStatus               << false << true  << Created::PerhapsMade;
        // clang-format on
    }
    void whatACreateJobAnswerMeans()
    {
        QFETCH(int, job);
        QFETCH(int, status);
        QFETCH(bool, answerLost);
        QFETCH(bool, givenUp);
        QFETCH(Created, created);
        QCOMPARE(createAnswer(job, status, answerLost, givenUp), created);
    }

    void whatAnAnswerAboutAFollowedJobSays_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("status");
        QTest::addColumn<JobState>("state");
        QTest::addColumn<bool>("releaseUnsure");
        QTest::addColumn<JobNews>("news");

        // clang-format off
        QTest::newRow("no answer")                     << false << 0                  << JobState::Pending    << false << JobNews::Unanswered;
        // The state says Completed, yet the status is a refusal, so the state must not be
        // believed. A job would otherwise be reported as printed on the strength of an error
        // answer.
        QTest::newRow("a refusal")                     << true  << refusedStatus      << JobState::Completed  << false << JobNews::Unanswered;
        // The one error status here that is news in itself: the service no longer knows the job,
        // which is different from not answering.
        QTest::newRow("not found")                     << true  << ipp::notFound      << JobState::Completed  << false << JobNews::Gone;
        QTest::newRow("completed")                     << true  << 0                  << JobState::Completed  << false << JobNews::Completed;
        QTest::newRow("stopped")                       << true  << 0                  << JobState::Stopped    << false << JobNews::Stopped;
        QTest::newRow("cancelled")                     << true  << 0                  << JobState::Cancelled  << false << JobNews::Cancelled;
        // An abort by the service and a cancellation are reported as the same news.
        QTest::newRow("aborted")                       << true  << 0                  << JobState::Aborted    << false << JobNews::Cancelled;
        // Both facts are needed: the job is still held and the release may not have arrived. The
        // next two rows each change one of them, and the job is then simply going on.
        QTest::newRow("held after a lost release")     << true  << 0                  << JobState::Held       << true  << JobNews::ReleaseLost;
        QTest::newRow("held after a release")          << true  << 0                  << JobState::Held       << false << JobNews::Going;
        QTest::newRow("printing after a lost release") << true  << 0                  << JobState::Processing << true  << JobNews::Going;
        // A success code other than 0 must be accepted too, or this job would be read as
        // unanswered.
        QTest::newRow("pending")                       << true  << ipp::okConflicting << JobState::Pending    << false << JobNews::Going;
        // clang-format on
    }
    void whatAnAnswerAboutAFollowedJobSays()
    {
        QFETCH(bool, answers);
        QFETCH(int, status);
        QFETCH(JobState, state);
        QFETCH(bool, releaseUnsure);
        QFETCH(JobNews, news);

        std::optional<JobFacts> job;
        if (answers) {
            job.emplace();
            job->status = status;
            job->state = state;
        }
        QCOMPARE(jobNews(job, releaseUnsure), news);
    }

    // The printer's progress on a job, heard at each question: new words or
    // another sheet count as progress, the same words heard again do not,
    // and a printer that has said nothing of the job yet is given twice the
    // patience.
    void silenceOnAJob_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sheets");
        // Counted from the moment the job was taken, not from the last thing heard.
        QTest::addColumn<int>("askedAtSeconds");
        QTest::addColumn<bool>("longSilent");

        // clang-format off
        QTest::newRow("nothing said, once the patience")   << u""_s           << 0 << 40 << false;
        // With nothing said, the wait runs from the taking of the job at 0 s and the patience of
        // 30 s is doubled, so the limit is 60 s and reaching it already counts.
        QTest::newRow("nothing said, twice the patience")  << u""_s           << 0 << 60 << true;
        QTest::newRow("words, just short of the patience") << u"Warming up"_s << 0 << 39 << false;
        // Words heard at 10 s start the wait, and 10 + 30 = 40 s is the limit, so 39 s is still
        // fine. Had the repeat at 35 s counted as progress, the limit would be 65 s.
        QTest::newRow("words, the patience since")         << u"Warming up"_s << 0 << 40 << true;
        // A sheet restarts the wait at 10 s but brings no words, so the doubled patience still
        // applies: 30 s have passed at 40 s and the limit is 10 + 60 = 70 s.
        QTest::newRow("a sheet without words, once")       << u""_s           << 1 << 40 << false;
        QTest::newRow("a sheet without words, twice")      << u""_s           << 1 << 70 << true;
        // clang-format on
    }
    void silenceOnAJob()
    {
        QFETCH(QString, message);
        QFETCH(int, sheets);
        QFETCH(int, askedAtSeconds);
        QFETCH(bool, longSilent);

        using std::chrono::seconds;
        // A fixed starting point: all times are offsets from it, so the test neither waits nor
        // reads a clock.
        const Clock::time_point taken{};
        Progress progress(taken);
        JobFacts job;
        job.message = message.toStdString();
        job.sheets = sheets;
        // Said at 10 s, and the same again at 35 s.
        progress.heard(job, taken + seconds(10));
        // The job is unchanged since the first call, so this must not move the start of the wait.
        progress.heard(job, taken + seconds(35));
        QCOMPARE(progress.longSilent(taken + seconds(askedAtSeconds), seconds(30)), longSilent);
    }

    void whetherTheServiceKeepsEndedJobs_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("status");
        // 0 means that the answer listed no job.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("keeps");

        // clang-format off
        QTest::newRow("no answer")      << false << 0             << 0  << false;
        QTest::newRow("one listed")     << true  << 0             << 12 << true;
        QTest::newRow("none listed")    << true  << 0             << 0  << false;
        // Carries a job id that would pass by itself; the refusal must outweigh it.
        QTest::newRow("a refusal")      << true  << refusedStatus << 12 << false;
        // clang-format on
    }
    void whetherTheServiceKeepsEndedJobs()
    {
        QFETCH(bool, answers);
        QFETCH(int, status);
        QFETCH(int, id);
        QFETCH(bool, keeps);

        std::optional<JobFacts> answer;
        if (answers) {
            answer.emplace();
            answer->status = status;
            answer->id = id;
        }
        QCOMPARE(listsEndedJob(answer), keeps);
    }

    // Which of the user's unended jobs a print cancels: those a run that
    // ended left under the program's own hold, and, when a Create-Job's
    // answer was lost, the job it may have made.
    void jobsLeftBehind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<JobState>("state");
        QTest::addColumn<QString>("hold");
        // On the same scale of seconds as the 880 and 1000 that the test passes to the two rules.
        QTest::addColumn<int>("createdAt");
        QTest::addColumn<bool>("stranded");
        QTest::addColumn<bool>("unnumbered");

        // A print asked at 1000; strandedness counts up to 880.
        // clang-format off
        QTest::newRow("left held long ago")          << u"Estimate"_s << JobState::Held    << u"indefinite"_s << 700  << true  << false;
        // The limit itself is included: a job made at 880 is old enough.
        QTest::newRow("left held at the limit")      << u"Estimate"_s << JobState::Held    << u"indefinite"_s << 880  << true  << false;
        // Falls between the two rules: later than 880, so it may belong to a run still at work,
        // and earlier than 999, so this print did not make it. It must be left alone.
        QTest::newRow("another run's, just now")     << u"Estimate"_s << JobState::Held    << u"indefinite"_s << 990  << false << false;
        // Old enough and of the right name, but the hold is not "indefinite", the value the
        // program's own hold uses. Cancelling it would destroy a job the user meant to keep for
        // later.
        QTest::newRow("held by the user's setting")  << u"Estimate"_s << JobState::Held    << u"night"_s      << 700  << false << false;
        // No longer held, so it is on its way to printing and not left behind.
        QTest::newRow("released, waiting")           << u"Estimate"_s << JobState::Pending << u"no-hold"_s    << 700  << false << false;
        QTest::newRow("another program's")           << u"Letter"_s   << JobState::Held    << u"indefinite"_s << 700  << false << false;
        QTest::newRow("made as it was asked")        << u"Estimate"_s << JobState::Pending << u""_s           << 1000 << false << true;
        // One second of slack is allowed before the time asked, so 999 passes and 998 in the next
        // row does not. This row is held and the one above is pending: either state will do for
        // this rule.
        QTest::newRow("made a second before")        << u"Estimate"_s << JobState::Held    << u"indefinite"_s << 999  << false << true;
        QTest::newRow("made two seconds before")     << u"Estimate"_s << JobState::Held    << u"indefinite"_s << 998  << false << false;
        // The time fits exactly, so the name alone keeps another program's job from being
        // cancelled.
        QTest::newRow("another program's, as asked") << u"Letter"_s   << JobState::Pending << u""_s           << 1000 << false << false;
        // clang-format on
    }
    void jobsLeftBehind()
    {
        QFETCH(QString, name);
        QFETCH(JobState, state);
        QFETCH(QString, hold);
        QFETCH(int, createdAt);
        QFETCH(bool, stranded);
        QFETCH(bool, unnumbered);

        JobFacts job;
        job.id = 3;
        job.name = name.toStdString();
        job.state = state;
        job.hold = hold.toStdString();
        job.created = createdAt;
        // Both rules look at the same job with limits of their own, so each row also shows that
        // one rule does not fire where the other is meant to.
        QCOMPARE(isStranded(job, "Estimate", 880), stranded);
        QCOMPARE(mayBeUnnumbered(job, "Estimate", 1000), unnumbered);
    }

    void aPasswordWanted_data()
    {
        // Whether a password was asked for while the request ran. That is enough by itself: with
        // refusedStatus the first row says yes, and the same status without it says no further
        // down.
        QTest::addColumn<bool>("passwordAsked");
        QTest::addColumn<int>("lastError");
        QTest::addColumn<bool>("wanted");

        // clang-format off
        QTest::newRow("asked for during the request") << true  << refusedStatus               << true;
        QTest::newRow("not authenticated")            << false << ipp::notAuthenticated       << true;
        QTest::newRow("not authorized")               << false << ipp::notAuthorized          << true;
        // Giving no password still means that one was wanted, so this belongs with the two
        // refusals above and not with the ordinary errors below.
        QTest::newRow("none given")                   << false << ipp::authenticationCanceled << true;
        QTest::newRow("refused otherwise")            << false << refusedStatus               << false;
        QTest::newRow("not found")                    << false << ipp::notFound               << false;
        // clang-format on
    }
    void aPasswordWanted()
    {
        QFETCH(bool, passwordAsked);
        QFETCH(int, lastError);
        QFETCH(bool, wanted);
        QCOMPARE(wantsPassword(passwordAsked, lastError), wanted);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPrintStates)
#include "tst_printstates.moc"
