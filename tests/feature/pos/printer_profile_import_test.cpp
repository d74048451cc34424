/*
 * Checks the steps that follow the decoding of a profile file. planImportedProfiles settles ids,
 * names and default flags without a store, saveImportedProfiles writes the plan one profile at a
 * time and undoes it on a failure, and dropForeignImagePaths clears image paths that lie outside
 * the receipt images folder. The save tests run against a PrinterSettingsBox whose repository can
 * be told to fail a given save or the deletes. The format test joins encoding, decoding, planning
 * and saving into one pass for each export format.
 */
#include "printer_settings_fixture.h"

#include "feature/pos/presentation/printer_settings/profile_import.h"
#include "feature/pos/printing/printer_profile_serializer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pos;
using pos_testing::PrinterSettingsBox;
using testing_support::await;

namespace {

// What an import is expected to keep: everything but the time the store stamps on a save.
PrinterProfileEntity importComparable(PrinterProfileEntity p) {
    // Both sides of a comparison must go through this, because a null time equals only another
    // null time.
    p.updatedAt = QDateTime();
    return p;
}

QList<PrinterProfileEntity> importComparable(QList<PrinterProfileEntity> profiles) {
    // The inner call picks the overload for a single profile. The list is taken by value, so the
    // caller's profiles keep their times.
    for (auto &p : profiles) p = importComparable(p);
    return profiles;
}

} // namespace

TEST(ProfileImportPlan, CopiesGetFreshIdsAndNamesNoOtherProfileHas) {
    // A fixed time makes the generated ids predictable: the stamp below is this number of
    // milliseconds times 1000.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const QString stamp = QStringLiteral("1700000000123000");
    // The existing profiles set three traps: Main has its first imported name taken as well, Back
    // is stored with spaces around it, and its id is the very one the first copy would get.
    QList<PrinterProfileEntity> existing{PrinterSettingsBox::profile(QStringLiteral("e1"), QStringLiteral("Main"), true),
                                         PrinterSettingsBox::profile(QStringLiteral("e2"), QStringLiteral("Main (Imported)")),
                                         PrinterSettingsBox::profile(stamp + QStringLiteral("_1"), QStringLiteral(" Back "))};
    const QStringList names{QStringLiteral("Main"), QStringLiteral(" Back "), QString(), QStringLiteral("   "),
                            QStringLiteral("New"), QStringLiteral("New"), QStringLiteral("main")};
    QList<PrinterProfileEntity> selected;
    // Each selected profile has the id e1 and is marked default, so unique ids and cleared flags
    // in the result can only come from the planning.
    for (const auto &name : names) selected << PrinterSettingsBox::profile(QStringLiteral("e1"), name, true);

    const auto planned = planImportedProfiles(selected, existing, false, now);
    QStringList plannedNames;
    for (const auto &p : planned) plannedNames << p.name;
    // Main and Main (Imported) are both taken, so the first becomes Main (Imported 2). Names are
    // trimmed before comparing, so Back collides. The empty and the blank name both fall back to
    // Imported Profile, and the second of them gets the suffix because names planned earlier in
    // the same run count as taken. The same happens to the second New. Case matters, so main does
    // not collide with Main.
    EXPECT_EQ(plannedNames, (QStringList{"Main (Imported 2)", "Back (Imported)", "Imported Profile",
                                         "Imported Profile (Imported)", "New", "New (Imported)", "main"}));
    ASSERT_EQ(planned.size(), names.size());
    EXPECT_EQ(planned.at(0).id, stamp + QStringLiteral("_1_1")); // "_1" is taken
    // The number is the one-based position in the selection, so the second profile gets _2. The
    // detour taken for the first id does not shift the later ones.
    for (int i = 1; i < planned.size(); ++i) EXPECT_EQ(planned.at(i).id, stamp + QStringLiteral("_%1").arg(i + 1));
    for (const auto &p : planned) {
        EXPECT_FALSE(p.isDefault);
        EXPECT_EQ(p.createdAt, now);
        EXPECT_EQ(p.updatedAt, now);
        EXPECT_EQ(p.receiptTemplate, selected.first().receiptTemplate);
    }

    // With overwriting on, the id, name and creation time from the file are kept even though e1
    // and Main exist, since the save is meant to replace that record. The default flag is still
    // cleared, so an import cannot change which printer is the default.
    const auto overwritten = planImportedProfiles({selected.first()}, existing, true, now);
    ASSERT_EQ(overwritten.size(), 1);
    EXPECT_EQ(overwritten.first(), selected.first().copyWith({.isDefault = false, .updatedAt = now}));
}

TEST(ProfileImportSave, AFailedThirdSaveOfFiveUndoesTheFirstTwo) {
    PrinterSettingsBox box;
    const auto a = PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("A"), true, 1000);
    const auto b = PrinterSettingsBox::profile(QStringLiteral("b"), QStringLiteral("B"), false, 2000);
    box.put(a);
    box.put(b);
    const auto before = importComparable(box.stored());

    // Keeps the id a, so saving it replaces the stored A. Undoing that means saving the old
    // version again, whereas undoing a new profile means deleting it.
    auto renamed = a.copyWith({.name = QStringLiteral("A from file"), .isDefault = false});
    QList<PrinterProfileEntity> planned{renamed};
    for (int i = 1; i <= 4; ++i)
        planned << PrinterSettingsBox::profile(QStringLiteral("n%1").arg(i), QStringLiteral("N%1").arg(i), false, 3000 + i);
    // The undo takes the earlier version of a replaced profile from this map.
    QHash<QString, PrinterProfileEntity> existingById{{a.id, a}, {b.id, b}};
    // Counts saves made through the repository: A is the first, N1 the second and N2 the one that
    // fails.
    box.repository->failSaveNumber = 3;
    QList<QString> messages;
    ProgressReporter reporter;
    reporter.setMessage = [&messages](QString text) { messages << text; };

    const auto outcome = await(saveImportedProfiles(box.repository, planned, existingById, true, reporter));
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.failedProfile, QStringLiteral("N2"));
    EXPECT_EQ(outcome.error, QStringLiteral("The disk is full"));
    EXPECT_FALSE(outcome.listError); // undone: the list is as it was
    // The message is set before its save is tried, so the failing N2 appears while N3 and N4 are
    // never reached.
    EXPECT_EQ(messages, (QList<QString>{"A from file", "N1", "N2"}));
    // A has its old name and default flag back and N1 is gone; only the save time may differ.
    EXPECT_EQ(importComparable(box.stored()), before);
    // The failed attempt counts as a save. Removing N1 is a delete and does not.
    EXPECT_EQ(box.repository->saves, 4); // three saves and the restored A
}

// A failure the undo cannot hide is one of the list: the first save's, or the first failed
// undo's, after which the rest is still undone.
TEST(ProfileImportSave, AFailureTheUndoCannotHideIsTheListsError) {
    // The failing save is given as a one-based number, and listError is the error expected to be
    // reported for the list itself.
    struct Case {
        const char *name;
        int failSaveNumber;
        bool failDelete;
        QString listError;
        QStringList storedIds;
    };
    // In the first case nothing had been saved, so there is nothing to undo and only A is stored.
    // In the second, N2 fails after A and N1 were written; N1 cannot be deleted and stays, but A
    // must still be restored.
    const QList<Case> cases{
        {"firstSave", 1, false, QStringLiteral("The disk is full"), {"a"}},
        {"undoOfANewOne", 3, true, QStringLiteral("The profile cannot be deleted"), {"a", "n1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSettingsBox box;
        const auto a = PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("A"), true, 1000);
        box.put(a);
        const QList<PrinterProfileEntity> planned{
            a.copyWith({.name = QStringLiteral("A from file"), .isDefault = false}),
            PrinterSettingsBox::profile(QStringLiteral("n1"), QStringLiteral("N1"), false, 3001),
            PrinterSettingsBox::profile(QStringLiteral("n2"), QStringLiteral("N2"), false, 3002)};
        box.repository->failSaveNumber = c.failSaveNumber;
        box.repository->failDelete = c.failDelete;

        const auto outcome = await(saveImportedProfiles(box.repository, planned, {{a.id, a}}, true, {}));
        EXPECT_FALSE(outcome.saved);
        // The failed profile is the one whose save broke, even when the undo has an error of its
        // own.
        EXPECT_EQ(outcome.failedProfile, planned.at(c.failSaveNumber - 1).name);
        EXPECT_EQ(outcome.listError, c.listError);
        QStringList ids;
        for (const auto &p : box.stored()) ids << p.id;
        EXPECT_EQ(ids, c.storedIds);
        // A was stored again as it was, past the failed delete.
        EXPECT_EQ(importComparable(box.stored().first()), importComparable(a));
    }
}

TEST(ProfileImportSave, EveryFormatRoundTripsToAnEqualProfile) {
    PrinterProfileEntity original = PrinterSettingsBox::profile(QStringLiteral("front-1"), QString::fromUtf8("បញ្ជរ Front"));
    // The fields set here are ones that CSV, XML and YAML also carry. A value such as labelDpi
    // would be lost in those three and make the final comparison fail.
    original.config.paperWidth = PaperWidth::mm58;
    original.config.connectionType = PrinterConnectionType::bluetooth;
    original.config.ipAddress = QStringLiteral("10.0.0.12");
    original.config.port = 9101;
    original.config.bluetoothDeviceName = QStringLiteral("BT-58");
    original.config.maxRetries = 5;
    auto elements = original.receiptTemplate.elements;
    // A CSV cell cannot tell an empty text from none, so the profile carries none.
    for (auto &element : elements)
        if (element.inputValue && element.inputValue->isEmpty()) element.inputValue.reset();
    // Changes one element away from the state it was created in, so a reader that merely fills in
    // standard elements would be noticed.
    elements.first() = elements.first().copyWith({.visible = false, .alignment = TextAlignLabel::right, .bold = true});
    original.receiptTemplate = original.receiptTemplate.copyWith(elements);
    original.createdAt = QDateTime::fromMSecsSinceEpoch(1690000000000);

    for (const auto format : {ProfileExportFormat::json, ProfileExportFormat::csv, ProfileExportFormat::xml,
                              ProfileExportFormat::yaml, ProfileExportFormat::binary}) {
        SCOPED_TRACE(enumName(format).toStdString());
        PrinterSettingsBox box;
        // A default of its own, so the store promotes none of the imported.
        box.put(PrinterSettingsBox::profile(QStringLiteral("d"), QStringLiteral("Default"), true));
        const auto encoded = await(PrinterProfileSerializer::encode({original}, format));
        const auto decoded = await(PrinterProfileSerializer::decode(encoded.bytes));
        EXPECT_EQ(decoded.format, format);
        EXPECT_FALSE(decoded.hasErrors());
        // Overwriting is on so that the id front-1 survives the import. Otherwise the copy would
        // get a generated id and could not be found below.
        const auto planned = planImportedProfiles(decoded.profiles, {}, true);
        ASSERT_TRUE(await(saveImportedProfiles(box.repository, planned, {}, true, {})).saved);
        auto stored = box.stored();
        // Leaves out the separate default profile, so exactly one record must remain.
        stored.removeIf([](const auto &p) { return p.id != QStringLiteral("front-1"); });
        ASSERT_EQ(stored.size(), 1);
        const auto back = importComparable(stored.first());
        const auto want = importComparable(original);
        EXPECT_EQ(back, want);
    }
}

TEST(ProfileImportImages, PathsOutsideTheReceiptImagesFolderAreDropped) {
    PrinterSettingsBox box;
    const QString images = receiptImagesFolder();
    // The folder is asked for without an argument yet lies below this box's documents folder, so
    // the box has to exist before the call.
    ASSERT_EQ(images, QDir(box.folders->documentsFolder()).filePath(QStringLiteral("receipt_images")));
    ASSERT_TRUE(QDir().mkpath(images));
    const QString inside = images + QStringLiteral("/logo_1.png");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(inside).open(QIODevice::WriteOnly);
    const QString outsideFile = box.dir.filePath(QStringLiteral("secret.png"));
    QFile(outsideFile).open(QIODevice::WriteOnly);
    // A link inside the folder whose target lies outside it. Comparing path text alone would
    // accept it, so the link has to be resolved.
    ASSERT_TRUE(QFile::link(outsideFile, images + QStringLiteral("/linked.png")));

    // Only the first two may stay: a file in the folder, and a name in it that does not exist yet.
    // The others are an absolute path elsewhere, one that climbs out with two dots, a relative
    // path, the link, and a neighbouring folder whose name merely begins with the same text.
    const QStringList paths{inside,
                            images + QStringLiteral("/not_yet_there.png"),
                            QStringLiteral("/etc/passwd"),
                            images + QStringLiteral("/../../secret.png"),
                            QStringLiteral("receipt_images/logo_1.png"),
                            images + QStringLiteral("/linked.png"),
                            images + QStringLiteral("_other/x.png")};
    PrinterProfileEntity p = PrinterSettingsBox::profile(QStringLiteral("i"), QStringLiteral("Images"));
    QList<ReceiptTemplateElement> elements;
    for (const auto &path : paths) elements << ReceiptTemplateElement(ReceiptElementType::customImage).copyWith({.imagePath = path});
    p.receiptTemplate = p.receiptTemplate.copyWith(elements);
    QList<PrinterProfileEntity> profiles{p};

    // The list is changed in place and the return value counts the cleared paths, here 7 - 2 = 5.
    EXPECT_EQ(dropForeignImagePaths(profiles, images), 5);
    QList<std::optional<QString>> kept;
    for (const auto &element : profiles.first().receiptTemplate.elements) kept << element.imagePath;
    // The elements themselves stay in their order; only the image path is unset.
    EXPECT_EQ(kept, (QList<std::optional<QString>>{inside, paths.at(1), std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt, std::nullopt}));
    QList<PrinterProfileEntity> none{p};
    // Without a folder no path can lie inside it, so all seven are cleared, including the two kept
    // above.
    EXPECT_EQ(dropForeignImagePaths(none, QString()), 7);
}
