/**
 * The Stats tab: figures of the Steam games installed here, the user's machines under play sync, and the
 * games played in the last 30 days. Every date is computed against one "now", taken when the content is
 * created.
 */
import { useMemo, useState } from 'react';
import { ArtTile, Placeholder } from '../../components/ArtTile';
import { dayText, sizeText } from '../../formats/values';
import type { InstalledGame } from '../../data/library/types';
import { libraryText } from '../../texts/library';
import { text, textFor } from '../../texts/page';
import { statsText } from '../../texts/stats';
import { useMetadataBundle } from '../../data/library/metadata';
import { useInstalledQuery, useLibraryQuery } from '../../data/library/queries';
import { useSettingsQuery } from '../../data/settings/queries';
import { useMachinesQuery } from '../../data/account/machines';
import {
  gameNames,
  machineSummaries,
  platformLabel,
  statsFigures,
  syncAgeText,
  type MachineSummary,
} from './statsFigures';

function Figure({ value, caption }: { value: string | number; caption: string }) {
  return (
    <div className="figure">
      <span className="figure-value">{value}</span>
      <span className="figure-caption">{caption}</span>
    </div>
  );
}

function MachineCard({
  machine,
  nameOf,
  nowMs,
}: {
  machine: MachineSummary;
  nameOf: (appId: number) => string;
  nowMs: number;
}) {
  const label = platformLabel(machine.platform);
  return (
    <li className="machine-card">
      <div className="machine-head">
        <span className="machine-name">{machine.name}</span>
        {machine.isThisMachine && <span className="state-chip">{statsText.thisMachine}</span>}
        {label !== null && <span className="machine-platform muted">{label}</span>}
      </div>
      <div>
        {machine.latest === null
          ? statsText.nothingPlayed
          : nameOf(machine.latest.app_id) + libraryText.detailJoin + dayText(machine.latest.last_played, nowMs)}
      </div>
      <div className="muted">{syncAgeText(machine.updatedAt, Math.floor(nowMs / 1000))}</div>
    </li>
  );
}

function YourMachines({ nowMs, installed }: { nowMs: number; installed: InstalledGame[] }) {
  const syncOn = useSettingsQuery().data?.play_sync_enabled === true;
  const machines = useMachinesQuery(syncOn);
  const library = useLibraryQuery();
  const summaries = useMemo(() => machineSummaries(machines.data), [machines.data]);
  const nameOf = useMemo(() => gameNames(library.data?.games, installed), [library.data, installed]);
  if (!syncOn || machines.isError || !summaries.some((m) => m.latest !== null)) return null;
  return (
    <section className="stats-section" aria-label={statsText.yourMachines}>
      <h2>{statsText.yourMachines}</h2>
      <ul className="machine-cards">
        {summaries.map((machine) => (
          <MachineCard key={machine.clientId} machine={machine} nameOf={nameOf} nowMs={nowMs} />
        ))}
      </ul>
    </section>
  );
}

function RecentList({ recent, nowMs }: { recent: InstalledGame[]; nowMs: number }) {
  const metadata = useMetadataBundle(recent.map((g) => g.app_id));
  if (recent.length === 0) return <p className="muted">{statsText.noneRecent}</p>;
  return (
    <ol className="recent-list">
      {recent.map((game) => {
        const name = game.name === '' ? textFor.appFallbackName(game.app_id) : game.name;
        const size = sizeText(game.size_bytes);
        return (
          <li key={game.app_id} className="recent-item">
            <ArtTile appId={game.app_id} name={name} art={metadata.byAppId.get(game.app_id)} />
            <div>
              <div>{name}</div>
              <div className="muted">
                {dayText(game.last_played ?? 0, nowMs)}
                {size !== '' && libraryText.detailJoin + size + libraryText.onDiskSuffix}
              </div>
            </div>
          </li>
        );
      })}
    </ol>
  );
}

function StatsContent() {
  const [nowMs] = useState(() => Date.now());
  const installed = useInstalledQuery();
  const list = installed.data;
  const figures = useMemo(() => statsFigures(list ?? [], Math.floor(nowMs / 1000)), [list, nowMs]);
  if (installed.isPending && !installed.isError) {
    return (
      <div className="library-loading" role="status" aria-busy="true" aria-label={libraryText.loadingLibrary}>
        {Array.from({ length: 6 }, (_, i) => (
          <Placeholder key={i} />
        ))}
      </div>
    );
  }
  if (!list || list.length === 0) return <p className="card">{statsText.nothingInstalled}</p>;
  return (
    <div className="stats">
      <div className="figures">
        <Figure value={figures.installedCount} caption={statsText.installedGames} />
        <Figure value={figures.recent.length} caption={statsText.playedRecently} />
        <Figure value={figures.onDisk} caption={statsText.onDisk} />
      </div>
      <YourMachines nowMs={nowMs} installed={list} />
      <h2>{statsText.recentHeading}</h2>
      <RecentList recent={figures.recent} nowMs={nowMs} />
    </div>
  );
}

export function StatsScreen() {
  return (
    <div role="tabpanel" aria-label={text.tabStats} data-tab="stats">
      <StatsContent />
    </div>
  );
}
