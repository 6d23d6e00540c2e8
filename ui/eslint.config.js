// The page's lint: TypeScript's and React's rules, no import cycles, and the layers of docs/architecture.md.
// Layers, each importing only those before it: platform; data; the shared pieces (components, input, sound,
// appearance, texts, formats); features; frame and gates; main.tsx. A feature reaches another feature only
// through that feature's index.ts. Test support (src/testing) is for tests alone.
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import { createNodeResolver, flatConfigs as importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const features = readdirSync(new URL('./src/features', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
const shared = ['components', 'input', 'sound', 'appearance', 'texts', 'formats'].map((name) => `./src/${name}`);
const top = ['./src/frame', './src/gates', './src/main.tsx'];
const publicEntries = features.map((name) => `./${name}/index.ts`);

const layerZones = [
  {
    target: './src/platform',
    from: ['./src/data', ...shared, './src/features', ...top],
    message: 'platform is the bottom layer',
  },
  { target: './src/data', from: [...shared, './src/features', ...top], message: 'data imports only platform' },
  { target: shared, from: ['./src/features', ...top], message: 'shared pieces never import a feature or the frame' },
  { target: './src/texts', from: './src/formats', message: 'formats import texts, not the other way' },
  { target: './src/features', from: top, message: 'features never import the frame or the gates' },
  // A feature reaches another one only through its public entry; the frame and the gates likewise.
  ...features.map((name) => ({
    target: `./src/features/${name}`,
    from: './src/features',
    except: [`./${name}`, ...publicEntries],
    message: 'another feature only through its index.ts',
  })),
  {
    target: top,
    from: './src/features',
    // The frame loads the Lounge's screen as a chunk of its own by its file: the Lounge's index also holds
    // the watch that the frame runs from the start, which would pull the screen into the start-up script.
    except: [...publicEntries, './lounge/LoungeScreen.tsx'],
    message: 'a feature only through its index.ts',
  },
];

const notTesting = { group: ['**/testing/*'], message: 'test support is for tests alone' };
const throughData = {
  group: ['**/platform/commands'],
  importNames: ['invokeCommand'],
  message: 'call the program through a query or helper of src/data',
};

const testFiles = ['src/**/*.test.{ts,tsx}', 'src/**/*.bench.ts', 'src/testing/**', 'src/test-setup.ts'];

export default tseslint.config(
  {
    ignores: [
      'dist/',
      'e2e-artifacts/',
      'node_modules/',
      'src/platform/commandTable.ts',
      'src/data/replies.ts',
      'src/data/settings/record.ts',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  importX.recommended,
  {
    plugins: { 'react-hooks': reactHooks },
    settings: {
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] })],
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
    },
    rules: {
      // The hooks' two rules; the plugin's React Compiler checks are left out, as the page is not compiled
      // with it.
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: ['src/**/*.{ts,tsx}', 'vite.config.ts'],
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      // TypeScript resolves and checks every name already.
      'import-x/no-unresolved': 'off',
      'import-x/named': 'off',
      'import-x/namespace': 'off',
      'import-x/default': 'off',
      'import-x/no-named-as-default': 'off',
      'import-x/no-named-as-default-member': 'off',
      'import-x/no-cycle': 'error',
      'import-x/no-restricted-paths': ['error', { zones: layerZones }],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: testFiles,
    rules: { 'no-restricted-imports': ['error', { patterns: [notTesting] }] },
  },
  {
    // Screens and hooks reach the program through the data layer's queries and helpers.
    files: ['src/**/*.{ts,tsx}'],
    ignores: [...testFiles, 'src/data/**', 'src/platform/**'],
    rules: { 'no-restricted-imports': ['error', { patterns: [notTesting, throughData] }] },
  },
  {
    // The framework's page scripts, linted from the repository root (package.json's lint-framework): plain
    // scripts, not modules, that the program puts into the page before the page's own code.
    basePath: fileURLToPath(new URL('../framework', import.meta.url)),
    files: ['page_scripts/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
  },
  {
    files: ['e2e/**/*.mjs', 'scripts/**/*.mjs', 'eslint.config.js', 'vite.config.ts'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
