/*
 * Writes a small Steam folder whose files cover the odd cases a library scan can meet.
 * make_steam_tree lays out two libraries under `root` and a libraryfolders.vdf that names them
 * plus a third path, under which nothing is written. Most manifests come from manifest_text, which
 * varies the name, the install folder and extra lines; the CRLF one is spelled out by hand.
 * manifest_path gives a test the place of a manifest in library 0.
 */
#include "support/steam_tree.h"

#include "support/temp_home.h"

namespace test_support {

// `extra` goes in unchanged before the closing brace, so it must bring its own tabs and line ends.
// `name` is not escaped either, so a quote in it would end the value early.
std::string manifest_text(std::uint32_t app_id, const std::string& name, const std::string& extra,
                          bool with_installdir) {
    std::string text = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(app_id) + "\"\n";
    if (!name.empty()) {
        text += "\t\"name\"\t\t\"" + name + "\"\n";
    }
    // With an empty name the folder is "dir", so a manifest can lack a name and still have an
    // installdir.
    if (with_installdir) {
        text += "\t\"installdir\"\t\t\"" + (name.empty() ? std::string("dir") : name) + "\"\n";
    }
    text += extra;
    text += "}\n";
    return text;
}

SteamTree make_steam_tree(const std::filesystem::path& root) {
    SteamTree tree{root / "steam", root / "lib1", root / "missing"};
    const auto lib0 = tree.steam_dir / "steamapps";
    const auto lib1 = tree.library1 / "steamapps";

    // The "apps" lists are shorter than what is on disk: they name 440, 570 and 100, while
    // manifests such as 730 and 300 exist as well. A scan that trusted these lists would miss
    // those. Entry 2 has no "apps" block at all.
    write_file(lib0 / "libraryfolders.vdf",
               "\"libraryfolders\"\n{\n"
               "\t\"contentstatsid\"\t\t\"-123\"\n"
               "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                   tree.steam_dir.string() +
                   "\"\n"
                   "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{"
                   "\n\t\t\t\"440\"\t\t\"1\"\n\t\t\t\"570\"\t\t\"1\"\n\t\t}\n\t}\n"
                   "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                   tree.library1.string() +
                   "\"\n"
                   "\t\t\"apps\"\n\t\t{\n\t\t\t\"100\"\t\t\"1\"\n\t\t}\n\t}\n"
                   "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" +
                   tree.missing.string() +
                   "\"\n\t}\n"
                   "}\n");

    // A complete manifest: every field present, LastPlayed in the usual tab form.
    write_file(lib0 / "appmanifest_440.acf",
               manifest_text(440, "Gamma",
                             "\t\"StateFlags\"\t\t\"4\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n"
                             "\t\"LastPlayed\"\t\t\"1700000001\"\n\t\"SizeOnDisk\"\t\t\"12345678901\"\n"
                             "\t\"buildid\"\t\t\"12345678\"\n\t\"BytesToDownload\"\t\t\"0\"\n"
                             "\t\"BytesDownloaded\"\t\t\"0\"\n"
                             "\t\"InstalledDepots\"\n\t{\n\t\t\"441\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"1\"\n"
                             "\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n"));
    // Pending update; lower-case lastupdated; LastPlayed 0 means never; an unparseable size is absent.
    write_file(lib0 / "appmanifest_570.acf",
               manifest_text(570, "Delta",
                             "\t\"StateFlags\"\t\t\"6\"\n\t\"buildid\"\t\t\"222\"\n"
                             "\t\"lastupdated\"\t\t\"1690000000\"\n\t\"LastPlayed\"\t\t\"0\"\n"
                             "\t\"SizeOnDisk\"\t\t\"12x\"\n"));
    // Not fully installed despite other bits; CRLF lines and a space-indented LastPlayed.
    write_file(lib0 / "appmanifest_730.acf",
               "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"730\"\r\n\t\"name\"\t\t\"Epsilon\"\r\n"
               "\t\"installdir\"\t\t\"\"\r\n\t\"StateFlags\"\t\t\"1026\"\r\n"
               "    \"LastPlayed\"    \"1600000000\"\r\n}\r\n");
    // Has no "name" line, but does have installdir "dir".
    write_file(lib0 / "appmanifest_10.acf", manifest_text(10, ""));
    // The reverse case: a name without an installdir line.
    write_file(lib0 / "appmanifest_20.acf", manifest_text(20, "No Installdir", "", false));
    // "UserConfig" is opened and not closed, so the brace manifest_text adds closes that block and
    // "AppState" stays open to the end of the file.
    write_file(lib0 / "appmanifest_30.acf", manifest_text(30, "Broken", "\t\"UserConfig\"\n\t{\n"));
    write_file(lib0 / "appmanifest_200.acf", manifest_text(200, "alpha"));
    // A "+" name is read as it matched; its LastPlayed comes from appmanifest_60.acf, which does not exist.
    write_file(lib0 / "appmanifest_+60.acf", manifest_text(60, "Plus Sign", "\t\"LastPlayed\"\t\t\"5\"\n"));
    // Names that mark no app; each holds a valid manifest so a loose match would show up.
    write_file(lib0 / "appmanifest_44a.acf", manifest_text(44, "Decoy Letters"));
    // The ids inside these decoys (44, 1, 50, 7, 51) have no valid manifest name in the tree, so
    // one of them in a result points to the file name that was wrongly accepted.
    write_file(lib0 / "appmanifest_-1.acf", manifest_text(1, "Decoy Minus"));
    write_file(lib0 / "appmanifest_50.acf.bak", manifest_text(50, "Decoy Suffix"));
    // 4294967296 is 2^32, one more than a 32-bit id can hold; a parser that wrapped around would
    // read it as 0.
    write_file(lib0 / "appmanifest_4294967296.acf", manifest_text(7, "Decoy Overflow"));
    write_file(lib0 / "AppManifest_51.acf", manifest_text(51, "Decoy Case"));
    // The only artwork in the tree, so app 440 has a cached header and the others have none.
    write_file(tree.steam_dir / "appcache/librarycache/440/library_header.jpg",
               "\xFF\xD8\xFF\xE0 not a real jpeg");

    // Differs from "alpha" (200) in library 0 only by case, so the two names tie once lower-cased.
    write_file(lib1 / "appmanifest_100.acf", manifest_text(100, "Alpha"));
    write_file(lib1 / "appmanifest_300.acf", manifest_text(300, "beta"));
    // Raw UTF-8 order puts "Éb" (C3 89) before "éa" (C3 A9); lower-cased, "éa" comes first.
    write_file(lib1 / "appmanifest_400.acf", manifest_text(400,
                                                           "\xC3\x89"
                                                           "b"));
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // "\xA9a" would be read as one escape. The "b" of the name above is split off for the same
    // reason.
    write_file(lib1 / "appmanifest_401.acf", manifest_text(401,
                                                           "\xC3\xA9"
                                                           "a"));
    return tree;
}

// Only builds the path and does not check that the file exists. It looks at library 0 alone, so
// ids 100, 300, 400 and 401 give paths with no file, as does 60, whose file name has a "+".
std::filesystem::path manifest_path(const SteamTree& tree, std::uint32_t app_id) {
    return tree.steam_dir / "steamapps" / ("appmanifest_" + std::to_string(app_id) + ".acf");
}

}  // namespace test_support
