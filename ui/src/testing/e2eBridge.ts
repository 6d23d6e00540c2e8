/**
 * The fake program for runs of the built page in a browser: an init script built from this file defines
 * the global that the program's own init script defines, before the page's script runs. The scenario comes as plain data in
 * window.__LH_SCENARIO__; keys listed in `validKeys` pass validation, every other key is refused.
 */
import { FakeBridge, type Scenario } from './fakeBridge';
import { defaultSettings } from './settingsDefaults';

type PlainScenario = Omit<Partial<Scenario>, 'validateKey' | 'settings'> & {
  settings?: Partial<Scenario['settings']>;
  validKeys?: string[];
};

declare global {
  interface Window {
    __LH_SCENARIO__?: PlainScenario;
  }
}

const plain: PlainScenario = window.__LH_SCENARIO__ ?? {};
const { validKeys = [], settings, ...rest } = plain;
const scenario: Partial<Scenario> = {
  ...rest,
  settings: { ...defaultSettings(), ...settings },
  validateKey: (key) =>
    key === ''
      ? { valid: false, error: 'empty_key' }
      : validKeys.includes(key)
        ? { valid: true, error: null }
        : { valid: false, error: 'invalid_api_key' },
};
window.__LUMENHAVEN_IPC__ = new FakeBridge(scenario);
