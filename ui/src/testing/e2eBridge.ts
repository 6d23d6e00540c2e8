/**
 * The fake program for runs of the built page in a browser: an init script built from this file defines
 * the global that the program's own init script defines, before the page's script runs. The scenario comes as plain data in
 * window.__LH_SCENARIO__; keys listed in `validKeys` pass validation, every other key is refused, and the
 * scripted families (sign-in, remote, connection, lighting) fill what they leave out from their defaults.
 */
import { FakeBridge, type Scenario } from './fakeBridge';
import { defaultSignInScript } from './fakeAccountSignIn';
import { defaultConnectionScript } from './fakeConnection';
import { defaultLightingScript } from './fakeLighting';
import { defaultRemoteScript } from './fakeRemote';
import { defaultSettings } from './settingsDefaults';
import { defineTestEndpoints } from './endpoints';

type Family = 'signIn' | 'remote' | 'connection' | 'lighting';

type PlainScenario = Omit<Partial<Scenario>, 'validateKey' | 'settings' | Family> & {
  settings?: Partial<Scenario['settings']>;
  validKeys?: string[];
} & { [F in Family]?: Partial<Scenario[F]> };

declare global {
  interface Window {
    __LH_SCENARIO__?: PlainScenario;
  }
}

const plain: PlainScenario = window.__LH_SCENARIO__ ?? {};
const { validKeys = [], settings, signIn, remote, connection, lighting, ...rest } = plain;
const scenario: Partial<Scenario> = {
  ...rest,
  settings: { ...defaultSettings(), ...settings },
  signIn: { ...defaultSignInScript(), ...signIn },
  remote: { ...defaultRemoteScript(), ...remote },
  connection: { ...defaultConnectionScript(), ...connection },
  lighting: { ...defaultLightingScript(), ...lighting },
  validateKey: (key) =>
    key === ''
      ? { valid: false, error: 'empty_key' }
      : validKeys.includes(key)
        ? { valid: true, error: null }
        : { valid: false, error: 'invalid_api_key' },
};
window.__LUMENHAVEN_IPC__ = new FakeBridge(scenario);
defineTestEndpoints();
