// The Steam client scripts as the program sends them (template, store locator and body), evaluated in a
// fake window whose web bundle holds a downloads store.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';
import vm from 'node:vm';

const scripts = JSON.parse(execFileSync(process.env.STEAM_CDP_DUMP_SCRIPTS, { encoding: 'utf8' }));

// Plain data out of the sandbox's realm, so deep equality compares values only.
const plain = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

function makeStore(fields = {}) {
  return {
    m_DownloadItems: new Map(),
    ScheduledTransfers: [],
    RegisterForDownloadItemsUpdate() {},
    ...fields,
  };
}

// A window whose bundle loads the given module factories by id (as webpack's chunk runtime does).
function makeWindow(factories, extra = {}) {
  const calls = [];
  const window = {
    SteamClient: {
      Downloads: {
        ResumeAppUpdate: (id, clientId) => calls.push(['resume', id, clientId]),
        PauseAppUpdate: (id, clientId) => calls.push(['pause', id, clientId]),
      },
    },
    ...extra,
  };
  if (factories) {
    const loaded = {};
    const req = (id) => {
      if (!(id in loaded)) loaded[id] = factories[id]();
      return loaded[id];
    };
    req.m = factories;
    const chunks = [];
    chunks.push = (chunk) => {
      chunk[2](req);
      return Array.prototype.push.call(chunks, chunk);
    };
    window.webpackChunksteamui = chunks;
  }
  const context = vm.createContext(window);
  window.window = context;
  return { context, calls };
}

const run = (expression, context) => vm.runInContext(expression, context);

describe('store locator', () => {
  it('finds the store as an exports object and caches it on the window', () => {
    const store = makeStore();
    let loads = 0;
    const { context } = makeWindow({ 1: () => ({ other: true }), 2: () => (loads++, store) });
    assert.equal(run(scripts.locator, context), store);
    assert.equal(context.__lumenhavenDownloads, store);
    assert.equal(run(scripts.locator, context), store);
    assert.equal(loads, 1);
    assert.equal(context.webpackChunksteamui.length, 1, 'the cached store needs no second walk');
  });

  it('finds the store under a key of the exports', () => {
    const store = makeStore();
    const { context } = makeWindow({ 7: () => ({ a: 1, b: null, c: store }) });
    assert.equal(run(scripts.locator, context), store);
    assert.equal(context.__lumenhavenDownloads, store);
  });

  it('reuses a cached store without a bundle', () => {
    const store = makeStore();
    const { context } = makeWindow(null, { __lumenhavenDownloads: store });
    assert.equal(run(scripts.locator, context), store);
  });

  it('answers missing without the bundle or without a store', () => {
    assert.deepEqual(plain(run(scripts.pause440, makeWindow(null).context)), { missing: true });
    const { context, calls } = makeWindow({ 1: () => ({ a: {} }), 2: () => 5 });
    assert.deepEqual(plain(run(scripts.startNone, context)), { missing: true });
    assert.deepEqual(calls, []);
  });

  it('skips a module whose load throws and swallows a throwing key test', () => {
    const store = makeStore();
    const exportsWithTrap = {};
    Object.defineProperty(exportsWithTrap, 'trap', { enumerable: true, get: () => { throw new Error('key'); } });
    exportsWithTrap.store = store;
    const { context } = makeWindow({
      1: () => { throw new Error('load'); },
      2: () => exportsWithTrap,
    });
    assert.equal(run(scripts.locator, context), store);
  });

  it('lets an exception from testing the exports object itself escape', () => {
    const hostile = new Proxy({}, { has: () => { throw new Error('exports test'); } });
    const { context } = makeWindow({ 1: () => hostile, 2: () => makeStore() });
    assert.throws(() => run(scripts.locator, context), /exports test/);
  });
});

describe('resume and pause', () => {
  it('call the client with the viewed client id or 0', () => {
    const store = makeStore();
    const { context, calls } = makeWindow({ 1: () => store });
    assert.equal(run(scripts.startThree, context), true);
    assert.equal(run(scripts.startNone, context), true);
    store.CurrentViewingRemoteClientID = '77';
    assert.equal(run(scripts.pause440, context), true);
    assert.deepEqual(calls, [['resume', 1, '0'], ['resume', 2, '0'], ['resume', 3, '0'], ['pause', 440, '77']]);
  });
});

function progress(inProgress, total) {
  return [{}, {}, { bytes_in_progress: inProgress, bytes_total: total }];
}

function downloadsOf(store) {
  return plain(run(scripts.downloads, makeWindow({ 1: () => store }).context));
}

describe('downloads', () => {
  it('reports an empty queue with the idle overview', () => {
    assert.deepEqual(downloadsOf(makeStore()), {
      overview: {
        appId: 0, phase: 'None', paused: false, networkBytesPerSecond: 0, discBytesPerSecond: 0, percent: 0,
        etaSeconds: null,
      },
      items: [],
    });
  });

  it('rounds and clamps percentages and times as JavaScript does', () => {
    const cases = [
      [150, 100], [-5, 0], [49.5, 50], [undefined, 0], ['abc', 0], ['12', 12],
    ];
    for (const [input, expected] of cases) {
      const store = makeStore({ CurrentViewingDownloadOverview: { overall_percent_complete: input } });
      assert.equal(downloadsOf(store).overview.percent, expected, `percent ${input}`);
    }
    const etas = [[0, null], [-3, null], [undefined, null], [10.4, 10], [2.5, 3]];
    for (const [input, expected] of etas) {
      const store = makeStore({ CurrentViewingDownloadOverview: { overall_estimated_time_remaining_sec: input } });
      assert.equal(downloadsOf(store).overview.etaSeconds, expected, `eta ${input}`);
    }
  });

  it('sums bytes over the parts and takes percent and time from the main part', () => {
    const entry = {
      appid: 440, active: true, queue_index: 2,
      update_type_info: [
        { has_update: false, progress: progress(1, 10), overall_percent_complete: 5 },
        { has_update: true, progress: progress(20, 200), overall_percent_complete: 40,
          overall_estimated_time_remaining_sec: 90 },
        { progress: [] },
      ],
    };
    const firstPart = { appid: 10, update_type_info: [{ progress: progress(3, 4), overall_percent_complete: 75 }] };
    const store = makeStore({
      m_DownloadItems: new Map([['a', [entry, firstPart]], ['b', { appid: 20, paused: 1, completed: 'yes' }]]),
      CurrentViewingDownloadOverview: {
        update_appid: '440', update_state: 'Downloading', paused: 0, update_network_bytes_per_second: 1.6,
        update_disc_bytes_per_second: 2, overall_percent_complete: 33.3, overall_estimated_time_remaining_sec: 7,
      },
    });
    assert.deepEqual(downloadsOf(store), {
      overview: {
        appId: 440, phase: 'Downloading', paused: false, networkBytesPerSecond: 2, discBytesPerSecond: 2,
        percent: 33, etaSeconds: 7,
      },
      items: [
        { appId: 440, active: true, paused: false, completed: false, queueIndex: 2, downloadedBytes: 21,
          totalBytes: 210, percent: 40, etaSeconds: 90 },
        { appId: 10, active: false, paused: false, completed: false, queueIndex: -1, downloadedBytes: 3,
          totalBytes: 4, percent: 75, etaSeconds: null },
        { appId: 20, active: false, paused: true, completed: true, queueIndex: -1, downloadedBytes: 0,
          totalBytes: 0, percent: 0, etaSeconds: null },
      ],
    });
  });
});
