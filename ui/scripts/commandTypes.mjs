// Writes the page's types that copy the program's tables, each from the page's list of that table:
// - src/platform/commandTable.ts, the argument lists of commands.json as a type whose texts stay literal
//   types (a JSON import cannot give that: TypeScript widens its texts to string), so that the typed command
//   calls derive their argument objects from the one command list; modes are left out, the page calls both
//   kinds the same way;
// - src/data/replies.ts, each command's reply type as commands.json names it;
// - src/data/settings/record.ts, the settings record as settingsTable.json types it.
// The program's tests hold both lists equal to its tables. A reply or setting names types by their exported
// names; each is imported from whichever file under src/data declares it. With --check it only says whether
// the files are current (exit 1 when not); --root DIR works on another copy of the page's tree.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { declaredTypes, importLines, namesIn } from './typeExports.mjs';

const rootAt = process.argv.indexOf('--root');
const uiRoot = rootAt > 0 ? process.argv[rootAt + 1] : join(dirname(fileURLToPath(import.meta.url)), '..');
const dataDir = join(uiRoot, 'src', 'data');
const paths = {
  commands: join(uiRoot, 'src', 'platform', 'commands.json'),
  settings: join(dataDir, 'settings', 'settingsTable.json'),
  commandTable: join(uiRoot, 'src', 'platform', 'commandTable.ts'),
  replies: join(dataDir, 'replies.ts'),
  record: join(dataDir, 'settings', 'record.ts'),
};
const written = (source) =>
  `// Written by scripts/commandTypes.mjs from ${source} (npm run build); edit ${source} instead.`;

function renderCommandTable(manifest) {
  const rows = Object.entries(manifest).map(
    ([name, entry]) => `  ${JSON.stringify(name)}: { args: ${JSON.stringify(entry.args)} };`,
  );
  return [
    written('commands.json'),
    '',
    '/** The command list of commands.json as a type: names, argument keys and types. */',
    'export type CommandTable = {',
    ...rows,
    '};',
    '',
  ].join('\n');
}

// The types an entry's type expression names, each checked to be declared, so that a fault names its entry.
function namesOf(what, expression, declared) {
  const names = namesIn(expression);
  for (const name of names) {
    if (!declared.has(name))
      throw new Error(`${what} is typed ${expression}: ${name} is not a type exported under src/data`);
  }
  return names;
}

function renderReplies(manifest, declared) {
  const entries = Object.entries(manifest).sort(([a], [b]) => (a < b ? -1 : 1));
  const names = entries.flatMap(([name, entry]) => namesOf(name, entry.reply, declared));
  return [
    written('commands.json'),
    '',
    '/**',
    ' * What each command answers, as the page reads it: the reply type of a typed call, looked up from the',
    " * command's name, so that no call site names a reply type and every call's arguments are checked.",
    ' */',
    ...importLines(dataDir, names, declared),
    '',
    'export interface CommandReplies {',
    ...entries.map(([name, entry]) => `  ${name}: ${entry.reply};`),
    '}',
    '',
  ].join('\n');
}

function renderRecord(table, declared) {
  const entries = Object.entries(table);
  const names = entries.flatMap(([key, entry]) => namesOf(key, entry.type, declared));
  return [
    written('settingsTable.json'),
    '',
    ...importLines(dirname(paths.record), names, declared),
    '',
    '/** The settings record: every key, defaults applied, typed. */',
    'export interface SettingsRecord {',
    ...entries.map(([key, entry]) => `  ${key}: ${entry.type};`),
    '}',
    '',
    'export type SettingKey = keyof SettingsRecord;',
    '',
  ].join('\n');
}

function wantedFiles() {
  const manifest = JSON.parse(readFileSync(paths.commands, 'utf8'));
  const table = JSON.parse(readFileSync(paths.settings, 'utf8'));
  const declared = declaredTypes(dataDir);
  // The record's own file declares these, also before it is first written.
  const recordModule = paths.record.replace(/\.ts$/, '');
  declared.set('SettingsRecord', recordModule).set('SettingKey', recordModule);
  return [
    [paths.commandTable, renderCommandTable(manifest)],
    [paths.replies, renderReplies(manifest, declared)],
    [paths.record, renderRecord(table, declared)],
  ];
}

let files;
try {
  files = wantedFiles();
} catch (error) {
  console.error(error.message);
  process.exit(1);
}
const stale = files.filter(([path, text]) => (existsSync(path) ? readFileSync(path, 'utf8') : null) !== text);
if (process.argv.includes('--check')) {
  for (const [path] of stale) console.error(`${path} is not current: run node scripts/commandTypes.mjs`);
  if (stale.length > 0) process.exit(1);
} else {
  // Written only on a change, so that the build does not see a new source every time.
  for (const [path, text] of stale) writeFileSync(path, text);
}
