// Writes src/platform/commandTable.ts: the argument lists of commands.json as a TypeScript type whose texts
// stay literal types, so that the typed command calls derive their argument objects from the one command
// list. Modes are left out: the page calls both kinds the same way. A JSON import
// cannot give that: TypeScript widens its texts to string. With --check it only says whether the file is
// current (exit 1 when not).
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const platformDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'platform');
const source = join(platformDir, 'commands.json');
const target = join(platformDir, 'commandTable.ts');

function render(manifest) {
  const rows = Object.entries(manifest).map(
    ([name, entry]) => `  ${JSON.stringify(name)}: { args: ${JSON.stringify(entry.args)} };`,
  );
  return [
    '// Written by scripts/commandTypes.mjs from commands.json (npm run build); edit commands.json instead.',
    '',
    '/** The command list of commands.json as a type: names, argument keys and types. */',
    'export type CommandTable = {',
    ...rows,
    '};',
    '',
  ].join('\n');
}

const wanted = render(JSON.parse(readFileSync(source, 'utf8')));
const present = existsSync(target) ? readFileSync(target, 'utf8') : null;
if (process.argv.includes('--check')) {
  if (present !== wanted) {
    console.error('src/platform/commandTable.ts does not match commands.json: run node scripts/commandTypes.mjs');
    process.exit(1);
  }
} else if (present !== wanted) {
  // Written only on a change, so that the build does not see a new source every time.
  writeFileSync(target, wanted);
}
