/**
 * A stand-in for the program behind the bridge, for tests: it answers the page's commands from scenario
 * state, refuses arguments exactly as the program does, logs every call, can be told to fail a command a
 * number of times, emits events, and scripts the window, the updater and the file chooser.
 */
import { commandManifest, type CommandName } from '../platform/commands';
import { setBridge, type CommandArgs, type IpcBridge, type Unlisten } from '../platform/ipc';
import type { DownloadEvent, Update } from '../platform/plugins';
import type { AccountStatus, ApiKeyResult, UserRecord } from '../data/account/types';
import type { CrowdsourceStatus } from '../data/estimates/types';
import type { AppMetadata, BattlenetGame, InstalledGame, LibraryResult } from '../data/library/types';
import type { SessionInfo } from '../data/settings/types';
import type { SettingsRecord } from '../data/types';
import { argumentRefusal } from './argCheck';
import { connectionHandlers, defaultConnectionScript, type ConnectionScript } from './fakeConnection';
import { defaultRemoteScript, remoteHandlers, type RemoteScript } from './fakeRemote';
import { defaultSignInScript, signInHandlers, type SignInScript } from './fakeAccountSignIn';
import { defaultGroupScenario, groupHandlers, type GroupScenario } from './fakeGroup';
import { defaultLibraryScenario, libraryHandlers, type LibraryScenario } from './fakeLibrary';
import { defaultLightingScript, lightingHandlers, type LightingScript } from './fakeLighting';
import { applySettingText, defaultSettings } from './settingsDefaults';
import { defaultSteamControlScenario, steamControlHandlers, type SteamControlScenario } from './fakeSteamControl';

export interface Scenario extends SteamControlScenario, LibraryScenario, GroupScenario {
  settings: SettingsRecord;
  apiKeyPresent: boolean;
  /** The user that auth_get_current_user answers with. */
  user: UserRecord | null;
  /** What api_key_set answers for a key (trimmed as the program does). */
  validateKey: (key: string) => ApiKeyResult;
  signInUrl: string;
  session: SessionInfo;
  account: AccountStatus;
  crowdsource: CrowdsourceStatus;
  library: LibraryResult;
  installed: InstalledGame[];
  battlenet: BattlenetGame[];
  metadata: AppMetadata[];
  /** Ids that app_metadata_get reports as needing a fetch. */
  needsFetch: number[];
  runningSteamApp: number | null;
  /** The tray's now-playing text as tray_playing_set left it. */
  trayPlaying: string | null;
  runningBattlenet: string | null;
  /** The games of the friends-playing report when no scope has a report of its own (friendsReports). */
  friendsPlaying: Array<{ app_id: number; name: string; owned: boolean }>;
  /** What games_first_seen_get answers: the first-seen table's rows. */
  firstSeen: Array<{ app_id: number; first_seen: number }>;
  backgroundPath: string | null;
  window: { visible: boolean; fullscreen: boolean; minimized: boolean; focused: boolean };
  updater: {
    update: Update | null;
    checkError: string | null;
    events: DownloadEvent[];
    installError: string | null;
  };
  dialogResult: string | null;
  signIn: SignInScript;
  remote: RemoteScript;
  connection: ConnectionScript;
  lighting: LightingScript;
}

export function defaultScenario(): Scenario {
  return {
    ...defaultLibraryScenario(),
    ...defaultGroupScenario(),
    settings: defaultSettings(),
    apiKeyPresent: false,
    user: null,
    validateKey: (key) =>
      key === '' ? { valid: false, error: 'empty_key' } : { valid: false, error: 'invalid_api_key' },
    signInUrl: 'https://steamcommunity.example/openid/login',
    session: { os: 'linux', game_mode: false, big_picture: false },
    account: {
      signedIn: false,
      steamId: null,
      deviceName: null,
      features: [],
      enabledFeatures: [],
      channel: null,
    },
    crowdsource: { client_id: '00000000-0000-4000-8000-000000000000', opt_out: false, last_submission_at: null },
    library: { games: [], fetched_at: 1_700_000_000, source: 'fresh' },
    installed: [],
    battlenet: [],
    metadata: [],
    needsFetch: [],
    runningSteamApp: null,
    trayPlaying: null,
    runningBattlenet: null,
    friendsPlaying: [],
    firstSeen: [],
    backgroundPath: null,
    window: { visible: true, fullscreen: false, minimized: false, focused: true },
    updater: { update: null, checkError: null, events: [], installError: null },
    dialogResult: null,
    ...defaultSteamControlScenario(),
    signIn: defaultSignInScript(),
    remote: defaultRemoteScript(),
    connection: defaultConnectionScript(),
    lighting: defaultLightingScript(),
  };
}

export interface LoggedCall {
  cmd: string;
  args: CommandArgs;
}

type Handler = (args: CommandArgs, state: Scenario) => unknown;

export class FakeBridge implements IpcBridge {
  readonly state: Scenario;
  readonly calls: LoggedCall[] = [];
  private readonly failures = new Map<string, { code: unknown; times: number }>();
  private readonly held = new Map<string, Array<() => void>>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private readonly overrides = new Map<string, Handler>();

  constructor(scenario: Partial<Scenario> = {}) {
    this.state = { ...defaultScenario(), ...scenario };
  }

  /** The next `times` calls of `cmd` reject with `code`. */
  fail(cmd: string, code: unknown, times = 1): void {
    this.failures.set(cmd, { code, times });
  }

  /** Answers `cmd` with a handler of the test's own. */
  answer(cmd: string, handler: Handler): void {
    this.overrides.set(cmd, handler);
  }

  /** Holds every call of `cmd` until `release(cmd)`; returns how many are held. */
  hold(cmd: string): void {
    if (!this.held.has(cmd)) this.held.set(cmd, []);
  }

  release(cmd: string): void {
    const waiting = this.held.get(cmd) ?? [];
    this.held.delete(cmd);
    for (const go of waiting) go();
  }

  callsOf(cmd: string): LoggedCall[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  emit(event: string, payload: unknown = null): void {
    for (const handler of Array.from(this.listeners.get(event) ?? [])) handler(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler);
    this.listeners.set(event, set);
    return Promise.resolve(() => {
      set.delete(handler);
    });
  }

  invoke(cmd: string, rawArgs: CommandArgs): Promise<unknown> {
    // Through JSON, as the real bridge carries it: undefined members vanish, objects are copied.
    const args = JSON.parse(JSON.stringify(rawArgs ?? {})) as CommandArgs;
    this.calls.push({ cmd, args });
    const run = (): Promise<unknown> => {
      try {
        return Promise.resolve(this.answerCall(cmd, args));
      } catch (error) {
        return Promise.reject(error);
      }
    };
    const waiting = this.held.get(cmd);
    if (waiting) {
      return new Promise((resolve, reject) => waiting.push(() => run().then(resolve, reject)));
    }
    return run();
  }

  private answerCall(cmd: string, args: CommandArgs): unknown {
    if (!cmd.startsWith('plugin:')) {
      if (!(cmd in commandManifest)) throw `Command ${cmd} not found`;
      const refused = argumentRefusal(cmd as CommandName, args);
      if (refused) throw refused;
    }
    const failure = this.failures.get(cmd);
    if (failure && failure.times > 0) {
      failure.times -= 1;
      throw failure.code;
    }
    const override = this.overrides.get(cmd);
    if (override) return override(args, this.state);
    const handler = handlers[cmd];
    if (handler) return handler.call(this, args, this.state);
    if (cmd.startsWith('plugin:')) throw `Command ${cmd} not supported`;
    // A call the test did not prepare for fails loudly instead of passing on a made-up answer.
    throw `the fake program has no handler for ${cmd}`;
  }
}

const handlers: Record<string, (this: FakeBridge, args: CommandArgs, s: Scenario) => unknown> = {
  ...steamControlHandlers,
  ...signInHandlers,
  ...remoteHandlers,
  ...connectionHandlers,
  ...libraryHandlers,
  ...lightingHandlers,
  ...groupHandlers,
  settings_get: (_a, s) => structuredClone(s.settings),
  settings_set(args, s) {
    const result = applySettingText(String(args.key), String(args.value));
    if ('error' in result) throw result.error;
    (s.settings as unknown as Record<string, unknown>)[String(args.key)] = result.value;
    return null;
  },
  theme_background_path: (_a, s) => s.backgroundPath,
  theme_background_set_custom(args, s) {
    // The program keeps its own copy under a new name and stores "custom:" and that name.
    const extension = String(args.path).split('.').pop()?.toLowerCase() ?? '';
    const name = `copy-${this.callsOf('theme_background_set_custom').length}.${extension}`;
    s.backgroundPath = `/data/backgrounds/${name}`;
    s.settings.theme_background = `custom:${name}`;
    return null;
  },
  theme_background_clear(_a, s) {
    s.backgroundPath = null;
    s.settings.theme_background = 'default';
    return null;
  },
  session_get: (_a, s) => s.session,
  api_key_status: (_a, s) => ({ present: s.apiKeyPresent }),
  api_key_set(args, s) {
    const result = s.validateKey(String(args.key).trim());
    if (result.valid) s.apiKeyPresent = true;
    return result;
  },
  auth_get_current_user: (_a, s) => s.user,
  auth_sign_in_start: (_a, s) => s.signInUrl,
  auth_sign_out(args, s) {
    s.user = null;
    if (args.forgetApiKey === true) s.apiKeyPresent = false;
    return null;
  },
  account_status: (_a, s) => s.account,
  installation_sizes_status: (_a, s) => s.crowdsource,
  installation_sizes_opt_out(args, s) {
    s.crowdsource = { ...s.crowdsource, opt_out: args.optOut === true };
    return null;
  },
  library_get: (_a, s) => structuredClone(s.library),
  installed_games_get: (_a, s) => structuredClone(s.installed),
  battlenet_games_get: (_a, s) => structuredClone(s.battlenet),
  games_first_seen_get: (_a, s) => structuredClone(s.firstSeen),
  steam_running_app_get: (_a, s) => s.runningSteamApp,
  tray_playing_set(args, s) {
    s.trayPlaying = typeof args.name === 'string' ? args.name : null;
    return null;
  },
  open_external: () => null,
  battlenet_running_get: (_a, s) => s.runningBattlenet,
  app_metadata_get(args, s) {
    const ids = new Set(args.appIds as number[]);
    return {
      entries: s.metadata.filter((m) => ids.has(m.app_id)),
      needs_fetch: s.needsFetch.filter((id) => ids.has(id)),
    };
  },
  app_metadata_refresh(args, s) {
    const ids = new Set(args.appIds as number[]);
    s.needsFetch = s.needsFetch.filter((id) => !ids.has(id));
    return { entries: s.metadata.filter((m) => ids.has(m.app_id)), failed: [] };
  },
  'plugin:window|is_visible': (_a, s) => s.window.visible,
  'plugin:window|is_fullscreen': (_a, s) => s.window.fullscreen,
  'plugin:window|set_fullscreen'(args, s) {
    if (typeof args.value !== 'boolean') {
      throw 'invalid args `value` for command `set_fullscreen`: expected a boolean';
    }
    s.window.fullscreen = args.value;
    return null;
  },
  'plugin:window|unminimize'(_a, s) {
    s.window.minimized = false;
    return null;
  },
  'plugin:window|set_focus'(_a, s) {
    s.window.focused = true;
    return null;
  },
  'plugin:updater|check'(_a, s) {
    if (s.updater.checkError !== null) throw s.updater.checkError;
    return s.updater.update;
  },
  'plugin:updater|download_and_install'(_a, s) {
    for (const event of s.updater.events) this.emit('updater://progress', event);
    if (s.updater.installError !== null) throw s.updater.installError;
    return null;
  },
  'plugin:process|restart': () => null,
  'plugin:dialog|open': (_a, s) => s.dialogResult,
  'plugin:event|listen': () => 1,
};

/** Gives the page a fake as its bridge; returns it. */
export function installFakeBridge(scenario: Partial<Scenario> = {}): FakeBridge {
  const fake = new FakeBridge(scenario);
  setBridge(fake);
  return fake;
}

export function removeFakeBridge(): void {
  setBridge(null);
}
