/**
 * "Match colours": closed, a line on the stored corrections and the button that opens it; open, the
 * reference colour, the devices and fans to pick, the three channel sliders over a working list, and Save,
 * Reset selected and Close. The devices follow the open view through useCalibrationFeed.
 */
import { useState } from 'react';
import type { CalibrationTarget, Correction, DiscoveredSource } from '../../../data/lighting/types';
import { useCalibrationQuery, useSaveCalibration } from '../../../data/lighting/queries';
import { channelLabels, lightingText, lightingTextFor, referenceColours } from '../../../texts/lighting';
import { Block, CheckRow, Note, Switch } from '../../../components/formParts';
import {
  calibrationView,
  correctionsText,
  gainOf,
  sameTarget,
  toggleTarget,
  withChannel,
  withoutTargets,
} from './calibrationModel';
import { useCalibrationFeed } from './useCalibrationFeed';

interface Working {
  corrections: Correction[];
  selected: CalibrationTarget[];
  color: string;
  onlySelected: boolean;
}

const referenceOptions = referenceColours.map((r) => ({
  value: r.color,
  label: r.label,
  icon: <span className="colour-dot" style={{ background: r.color }} aria-hidden="true" />,
}));

function DeviceRows({
  sources,
  selected,
  onToggle,
}: {
  sources: DiscoveredSource[];
  selected: CalibrationTarget[];
  onToggle: (target: CalibrationTarget) => void;
}) {
  const pressed = (target: CalibrationTarget) => selected.some((t) => sameTarget(t, target));
  return (
    <ul className="plain-list">
      {sources.flatMap((source) =>
        source.devices.map((device) => {
          const whole = { source: source.source, device_id: device.id, fan: 0 };
          const fans = device.fans.length > 1 ? device.fans.map((_f, i) => i + 1) : [];
          return (
            <li key={`${source.source}/${device.id}`} className="list-row">
              <span>{device.name}</span>
              <span className="row wrap">
                <button
                  type="button"
                  className="toggle"
                  aria-pressed={pressed(whole)}
                  aria-label={lightingTextFor.wholeDeviceLabel(device.name)}
                  onClick={() => onToggle(whole)}
                >
                  {fans.length > 0 ? lightingText.all : lightingText.select}
                </button>
                {fans.map((fan) => {
                  const target = { ...whole, fan };
                  return (
                    <button
                      key={fan}
                      type="button"
                      className="toggle"
                      aria-pressed={pressed(target)}
                      aria-label={lightingTextFor.fanLabel(device.name, fan)}
                      onClick={() => onToggle(target)}
                    >
                      {fan}
                    </button>
                  );
                })}
              </span>
            </li>
          );
        }),
      )}
    </ul>
  );
}

function Sliders({ working, onChange }: { working: Working; onChange: (corrections: Correction[]) => void }) {
  const first = working.selected[0];
  const gain = first ? gainOf(working.corrections, first) : ([1, 1, 1] as const);
  return (
    <div className="sub-block">
      {channelLabels.map((channel, i) => {
        const percent = Math.round(gain[i]! * 100);
        return (
          <label key={channel} className="slider-row">
            <span>{channel}</span>
            <span className="row">
              <input
                type="range"
                min={0}
                max={100}
                value={percent}
                disabled={!first}
                aria-label={lightingTextFor.strengthLabel(channel)}
                onChange={(e) =>
                  onChange(
                    withChannel(working.corrections, working.selected, i as 0 | 1 | 2, Number(e.target.value) / 100),
                  )
                }
              />
              <span className="tabular">{percent}%</span>
            </span>
          </label>
        );
      })}
      {!first && <p className="muted">{lightingText.selectToAdjust}</p>}
    </div>
  );
}

function OpenCalibration({
  sources,
  stored,
  working,
  setWorking,
  onClose,
}: {
  sources: DiscoveredSource[];
  stored: Correction[];
  working: Working;
  setWorking: (next: Working) => void;
  onClose: () => void;
}) {
  const save = useSaveCalibration();
  const changed = correctionsText(working.corrections) !== correctionsText(stored);
  const reference = referenceColours.find((r) => r.color === working.color) ?? referenceColours[0];
  return (
    <>
      <Switch
        label={lightingText.referenceColour}
        options={referenceOptions}
        value={working.color}
        onChange={(color) => setWorking({ ...working, color })}
      />
      <p>
        {lightingTextFor.showing(reference.label)}
        {reference.hint}
        {lightingText.pickLights}
      </p>
      <DeviceRows
        sources={sources}
        selected={working.selected}
        onToggle={(target) => setWorking({ ...working, selected: toggleTarget(working.selected, target) })}
      />
      <CheckRow
        label={lightingText.onlySelected}
        checked={working.onlySelected}
        disabled={false}
        onChange={(onlySelected) => setWorking({ ...working, onlySelected })}
      />
      <Sliders working={working} onChange={(corrections) => setWorking({ ...working, corrections })} />
      <div className="row wrap">
        <button
          type="button"
          className="btn-primary"
          disabled={!changed || save.isPending}
          onClick={() => save.mutate(working.corrections)}
        >
          {lightingText.save}
        </button>
        <button
          type="button"
          className="btn-secondary"
          disabled={working.selected.length === 0}
          onClick={() => setWorking({ ...working, corrections: withoutTargets(working.corrections, working.selected) })}
        >
          {lightingText.resetSelected}
        </button>
        <button type="button" className="btn-secondary" onClick={onClose}>
          {changed ? lightingText.discardAndClose : lightingText.close}
        </button>
      </div>
      {save.isError && <Note tone="amber">{lightingText.calibrationSaveFailed}</Note>}
    </>
  );
}

/** For the sources that are chosen and connected. */
export function CalibrationBlock({ sources }: { sources: DiscoveredSource[] }) {
  const calibration = useCalibrationQuery();
  const [working, setWorking] = useState<Working | null>(null);
  useCalibrationFeed(
    working && calibrationView(working.color, working.corrections, working.selected, working.onlySelected),
  );
  const stored = calibration.data ?? [];

  if (working === null) {
    return (
      <Block title={lightingText.calibrationTitle}>
        <p className="muted">
          {lightingText.calibrationText}
          {stored.length > 0 && lightingTextFor.savedCorrections(stored.length)}
        </p>
        <div>
          <button
            type="button"
            className="btn-secondary"
            disabled={!calibration.isSuccess}
            onClick={() =>
              setWorking({
                corrections: [...stored],
                selected: [],
                color: referenceColours[0].color,
                onlySelected: false,
              })
            }
          >
            {lightingText.matchColours}
          </button>
        </div>
      </Block>
    );
  }
  return (
    <Block title={lightingText.calibrationTitle}>
      <OpenCalibration
        sources={sources}
        stored={stored}
        working={working}
        setWorking={setWorking}
        onClose={() => setWorking(null)}
      />
    </Block>
  );
}
