/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// The program embeds every file of dist/ and serves it to Qt 6.4's web engine (Chromium 102): a start-up
// script with the screens that load later as chunks of their own (dynamic imports, fetched by the frame in
// idle time, so no preload links), one style sheet, and every asset a file of its own.
export default defineConfig({
  base: '/',
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    rolldownOptions: {
      // Libraries marked "use client" for server rendering; the page renders only in the browser.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test-setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    benchmark: { include: ['src/**/*.bench.ts'] },
    // Other builds share the machine; these bounds only guard against hangs.
    testTimeout: 30_000,
    // Date rules are checked in a zone with daylight saving time; the npm script sets TZ for the run.
    env: { TZ: 'Europe/Berlin' },
  },
});
