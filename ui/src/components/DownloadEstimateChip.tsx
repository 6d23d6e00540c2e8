import { durationText } from '../formats/values';
import { useDownloadEstimate } from '../data/library/storeInfo';
import { text, textFor } from '../texts/page';

/** A label with the estimated download time of a game; the one place that asks for a speed test. */
export function DownloadEstimateChip({
  appId,
  enabled = true,
  compact = false,
}: {
  appId: number | null;
  enabled?: boolean;
  compact?: boolean;
}) {
  const query = useDownloadEstimate(appId, enabled);
  if (!enabled || appId === null) return null;
  const dash = (
    <span className="estimate dim" aria-label={text.estimateUnknown}>
      {'\u2014'}
    </span>
  );
  if (query.isPending) {
    return compact ? (
      dash
    ) : (
      <span className="estimate" title={text.estimateCalculating}>
        {'\u2026'}
      </span>
    );
  }
  const estimate = query.data;
  if (query.isError || !estimate) return compact ? dash : null;
  if (compact && estimate.status !== 'ready') return dash;
  switch (estimate.status) {
    case 'ready':
      return (
        <span className="estimate" title={textFor.estimateTip(estimate.sample_count ?? 0, estimate.mbps ?? 0)}>
          ~{durationText(estimate.estimate_seconds ?? 0)}
        </span>
      );
    case 'needs_speed_test':
      return (
        <span className="estimate amber" title={text.runSpeedTestTip}>
          {text.runSpeedTest}
        </span>
      );
    case 'size_unknown':
      return (
        <span className="estimate dim" title={text.sizeUnknownTip}>
          {text.sizeUnknown}
        </span>
      );
    default:
      return null;
  }
}
