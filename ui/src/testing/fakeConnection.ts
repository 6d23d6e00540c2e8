/** The fake program's speed test run, manual size submission and version answer (the stored result is the
 * scenario's `speedLatest`). */
import type { PingAnswer } from '../data/settings/types';
import type { CrowdsourceStatus } from '../data/estimates/types';
import type { FamilyHandler } from './fakeProgram';
import type { SteamControlScenario } from './fakeSteamControl';

export interface ConnectionScript {
  /** The speed the next speed_test_run measures. */
  nextMbps: number;
  /** Counts of the next installation_sizes_submit while not opted out. */
  sizesSubmit: { submitted: number; skipped: number; failed: number };
  about: PingAnswer;
}

export function defaultConnectionScript(): ConnectionScript {
  return {
    nextMbps: 87.25,
    sizesSubmit: { submitted: 0, skipped: 0, failed: 0 },
    about: { name: 'Lumenhaven', version: '0.6.0' },
  };
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

type State = {
  connection: ConnectionScript;
  crowdsource: CrowdsourceStatus;
  speedLatest: SteamControlScenario['speedLatest'];
};

export const connectionHandlers: Record<string, FamilyHandler<State>> = {
  ping: (_a, s) => ({ ...s.connection.about }),
  speed_test_run(_a, s) {
    const mbps = s.connection.nextMbps;
    const measured_at = nowSeconds();
    s.speedLatest = { mbps, measured_at };
    return { mbps, measured_at, bytes_received: 50_000_000, elapsed_ms: Math.round(400_000 / mbps), samples: [mbps] };
  },
  installation_sizes_submit(_a, s) {
    if (s.crowdsource.opt_out) return { submitted: 0, skipped: 0, failed: 0, opted_out: true };
    s.crowdsource = { ...s.crowdsource, last_submission_at: nowSeconds() };
    return { ...s.connection.sizesSubmit, opted_out: false };
  },
};
