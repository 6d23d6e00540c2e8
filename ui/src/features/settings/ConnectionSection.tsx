/** The "Connection speed" block: the last measured speed and a button that measures it again. */
import { Placeholder } from '../../components/ArtTile';
import { ageText } from '../../formats/values';
import { errorText } from '../../platform/ipc';
import { settingsText } from '../../texts/settings';
import { SPEED_TEST_HOST } from './constants';
import { Block, Note } from '../../components/formParts';
import { useSpeedLatestQuery } from '../../data/estimates/speed';
import type { SpeedLatest } from '../../data/estimates/types';
import { useSpeedTestRun } from '../../data/settings/queries';

const DAY_SECONDS = 86_400;

/** One decimal below 100 Mbps, whole numbers from 100 up (99.96 reads "100.0", 100.4 reads "100"). */
export function mbpsText(mbps: number): string {
  return mbps >= 100 ? String(Math.round(mbps)) : mbps.toFixed(1);
}

/** A test is old only when more than a day has passed since it was measured. */
export function isOldTest(measuredAt: number, nowMs: number): boolean {
  return nowMs / 1000 - measuredAt > DAY_SECONDS;
}

function SpeedResult({ result }: { result: SpeedLatest & { mbps: number } }) {
  const old = isOldTest(result.measured_at, Date.now());
  return (
    <div>
      <p className="speed-value display">
        {mbpsText(result.mbps)}
        {settingsText.mbpsSuffix}
      </p>
      <p className={old ? 'amber' : 'muted'}>
        {settingsText.measuredPrefix}
        {ageText(result.measured_at)}
        {old && settingsText.olderThanDay}
      </p>
    </div>
  );
}

export function ConnectionSection() {
  const latest = useSpeedLatestQuery();
  const run = useSpeedTestRun();
  const shown = run.data ?? latest.data ?? null;
  let result;
  if (latest.isPending && !run.data) {
    result = (
      <>
        <Placeholder label={settingsText.loadingSpeed} />
        <Placeholder />
      </>
    );
  } else if (shown === null || typeof shown.mbps !== 'number') {
    // A stored figure that was not finite arrives as null and counts as no test.
    result = <p className="muted">{settingsText.notMeasured}</p>;
  } else {
    result = <SpeedResult result={{ ...shown, mbps: shown.mbps }} />;
  }
  return (
    <Block title={settingsText.speedTitle}>
      <p className="muted">
        {settingsText.speedTextLead} <code>{SPEED_TEST_HOST}</code>
        {settingsText.speedTextTail}
      </p>
      {result}
      <div>
        <button type="button" className="btn-primary" disabled={run.isPending} onClick={() => run.mutate(undefined)}>
          {run.isPending ? settingsText.measuring : settingsText.testConnection}
        </button>
      </div>
      {run.isError && (
        <Note tone="rose">
          {settingsText.testFailedPrefix}
          {errorText(run.error)}
        </Note>
      )}
    </Block>
  );
}
