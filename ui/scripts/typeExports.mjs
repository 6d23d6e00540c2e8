// Where each type that a generated file names is declared under src/data: the generated files import a type
// from wherever its family keeps it, so moving a type between files needs no change here.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const declaration = /^export (?:interface|type|enum|class) ([A-Za-z_]\w*)/gm;

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** Each type name declared by an export under `dataDir`, with the file (without extension) declaring it. */
export function declaredTypes(dataDir) {
  const found = new Map();
  for (const file of sourceFiles(dataDir)) {
    for (const [, name] of readFileSync(file, 'utf8').matchAll(declaration)) {
      const module = file.replace(/\.tsx?$/, '');
      if (found.has(name) && found.get(name) !== module) {
        throw new Error(`${name} is declared twice: ${found.get(name)} and ${module}`);
      }
      found.set(name, module);
    }
  }
  return found;
}

/** The type names a type expression uses: its capitalised words (properties and primitives are lower case). */
export function namesIn(expression) {
  return expression.match(/\b[A-Z]\w*/g) ?? [];
}

/** `import type` lines, one a file in path order, for declared `names` as imported by a file in `fromDir`. */
export function importLines(fromDir, names, declared) {
  const byModule = new Map();
  for (const name of new Set(names)) {
    let path = relative(fromDir, declared.get(name)).split('\\').join('/');
    if (!path.startsWith('.')) path = `./${path}`;
    byModule.set(path, [...(byModule.get(path) ?? []), name]);
  }
  return [...byModule.keys()]
    .sort()
    .map((path) => `import type { ${byModule.get(path).sort().join(', ')} } from '${path}';`);
}
