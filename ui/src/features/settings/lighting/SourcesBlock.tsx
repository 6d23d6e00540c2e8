/**
 * "Lighting sources": one framed row per discovered source with its checkbox, status badge, devices,
 * problem and tip, and "Scan again", which asks discovery afresh.
 */
import type { UseQueryResult } from '@tanstack/react-query';
import type { DiscoveredSource, LightingDiscovery, LightingStatus } from '../../../data/lighting/types';
import { useWriteSetting } from '../../../data/settings/writer';
import { lightingText, sourceTips, stateBadges } from '../../../texts/lighting';
import { deviceSummary, problemText, shownStatus, sourceLabel } from '../../lighting';
import { RefreshIcon } from '../../../components/icons';
import { Block } from '../../../components/formParts';

const BADGE_TONES = { connected: 'green', needs_action: 'amber', not_installed: 'grey' } as const;

function SourceRow({
  source,
  problems,
  chosen,
  onChoose,
}: {
  source: DiscoveredSource;
  problems: LightingStatus['problems'] | undefined;
  chosen: boolean;
  onChoose: (on: boolean) => void;
}) {
  const status = shownStatus(source, problems);
  const summary = deviceSummary(source);
  const tip = status.state === 'connected' ? sourceTips[source.source] : undefined;
  const label = sourceLabel(source.source);
  return (
    <li className="source-row">
      <div className="row wrap">
        <input
          type="checkbox"
          aria-label={label}
          checked={chosen}
          disabled={status.state === 'not_installed'}
          onChange={(e) => onChoose(e.target.checked)}
        />
        <strong>{label}</strong>
        <span className={`source-badge ${BADGE_TONES[status.state]}`}>{stateBadges[status.state]}</span>
      </div>
      {summary !== null && <p className="muted">{summary}</p>}
      {status.state === 'needs_action' && <p className="note amber">{problemText(status.reason)}</p>}
      {tip !== undefined && <p className="hint">{tip}</p>}
    </li>
  );
}

export function SourcesBlock({
  discovery,
  problems,
  chosen,
}: {
  discovery: UseQueryResult<LightingDiscovery>;
  problems: LightingStatus['problems'] | undefined;
  chosen: string[];
}) {
  const write = useWriteSetting('lighting_sources');
  const scanning = discovery.isFetching;
  const choose = (name: string, on: boolean) =>
    write.write(on ? [...chosen.filter((s) => s !== name), name] : chosen.filter((s) => s !== name));
  return (
    <Block title={lightingText.sources}>
      <div>
        <button type="button" className="btn-secondary" disabled={scanning} onClick={() => void discovery.refetch()}>
          <span className={scanning ? 'spin' : undefined}>
            <RefreshIcon />
          </span>
          {scanning ? lightingText.scanning : lightingText.scanAgain}
        </button>
      </div>
      {discovery.isPending && discovery.fetchStatus !== 'idle' && <p className="muted">{lightingText.looking}</p>}
      <ul className="plain-list">
        {(discovery.data?.sources ?? []).map((source) => (
          <SourceRow
            key={source.source}
            source={source}
            problems={problems}
            chosen={chosen.includes(source.source)}
            onChoose={(on) => choose(source.source, on)}
          />
        ))}
      </ul>
    </Block>
  );
}
